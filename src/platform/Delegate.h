#pragma once

// Delegates and listener lists: every event that several parties may hear (control events, effect
// ends, camera ends, the connection's message handlers) is published through a CDelegateList.
// A delegate binds one member function to one target object; the list owns its delegates and
// calls them in registration order. The arguments are typed: a list of CDelegate<int, int> only
// takes handlers of that signature, whatever they return (the result is ignored).
//
// NewDelegateEx binds a member function of a base class (often a control's event-sink part)
// while holding the whole object. The compiler converts the target to the base subobject at the
// call, so no byte adjustment is stored; both kinds compare equal for the same target and
// function, and Remove does not look at the delegate's kind.
//
// A handler may remove itself or any other entry, append entries, or fire the same list again
// while the list is being invoked: removed entries are only cleared from their slot and deleted
// after the outermost invoke, and entries appended during an invoke are reached by the same walk.
// Destroying the list from one of its own handlers is not allowed.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

// Identity of a bound member function: its pointer-to-member type and its bytes. Two delegates
// of the same function compare equal whichever class made them.
class CDelegateFunction {
public:
    template <class MemberFn>
    static CDelegateFunction Of(MemberFn fn) {
        static_assert(std::is_member_function_pointer_v<MemberFn>);
        static_assert(sizeof(MemberFn) <= kMaxSize, "member function pointer too large");
        CDelegateFunction id;
        id.m_type = &typeid(MemberFn);
        std::memcpy(id.m_bytes.data(), &fn, sizeof(MemberFn));
        return id;
    }

    bool operator==(const CDelegateFunction& other) const {
        return *m_type == *other.m_type && m_bytes == other.m_bytes;
    }

private:
    static constexpr size_t kMaxSize = 2 * sizeof(void*);

    const std::type_info*               m_type = &typeid(void);
    std::array<unsigned char, kMaxSize> m_bytes{};
};

template <class... Args>
class CDelegate {
public:
    virtual ~CDelegate() = default;

    virtual void              Invoke(Args... args) = 0;
    virtual const void*       GetTarget() const    = 0;  // the object as it was bound
    virtual CDelegateFunction GetFunction() const  = 0;

    bool SameBinding(const CDelegate& other) const {
        return GetTarget() == other.GetTarget() && GetFunction() == other.GetFunction();
    }
};

namespace delegate_detail {

// Splits a pointer to member function into its class and arguments; const and noexcept members
// bind as well.
template <class MemberFn>
struct MemberTraits;

#define MRV_DELEGATE_TRAITS(QUALIFIERS)              \
    template <class R, class C, class... A>          \
    struct MemberTraits<R (C::*)(A...) QUALIFIERS> { \
        using Class    = C;                          \
        using Delegate = CDelegate<A...>;            \
    };
MRV_DELEGATE_TRAITS()
MRV_DELEGATE_TRAITS(const)
MRV_DELEGATE_TRAITS(noexcept)
MRV_DELEGATE_TRAITS(const noexcept)
#undef MRV_DELEGATE_TRAITS

template <class T, class MemberFn, class Base>
class CMemberDelegate;

template <class T, class MemberFn, class... A>
class CMemberDelegate<T, MemberFn, CDelegate<A...>> : public CDelegate<A...> {
public:
    using Class = typename MemberTraits<MemberFn>::Class;
    static_assert(std::is_base_of_v<Class, std::remove_const_t<T>>,
                  "the member function must belong to the target's class or one of its bases");

    using Self = std::conditional_t<std::is_const_v<T>, const Class, Class>;

    CMemberDelegate(T* target, MemberFn fn) : m_target(target), m_fn(fn) {}

    void Invoke(A... args) override {
        Self* const self = m_target;  // the compiler's this-adjustment to the base subobject
        (self->*m_fn)(std::forward<A>(args)...);
    }
    const void*       GetTarget() const override { return static_cast<const void*>(m_target); }
    CDelegateFunction GetFunction() const override { return CDelegateFunction::Of(m_fn); }

private:
    T*       m_target;
    MemberFn m_fn;
};

template <class T, class MemberFn>
using MemberDelegateBase = CMemberDelegate<T, MemberFn, typename MemberTraits<MemberFn>::Delegate>;

}  // namespace delegate_detail

// The plain delegate and the delegate of a base-class member; they differ only in kind.
template <class T, class MemberFn>
class CDelegatePlain final : public delegate_detail::MemberDelegateBase<T, MemberFn> {
public:
    using Base = delegate_detail::MemberDelegateBase<T, MemberFn>;
    using Base::Base;
};

template <class T, class MemberFn>
class CDelegateEx final : public delegate_detail::MemberDelegateBase<T, MemberFn> {
public:
    using Base = delegate_detail::MemberDelegateBase<T, MemberFn>;
    using Base::Base;
};

template <class MemberFn>
using DelegatePtr = std::unique_ptr<typename delegate_detail::MemberTraits<MemberFn>::Delegate>;

template <class T, class MemberFn>
DelegatePtr<MemberFn> NewDelegate(T* target, MemberFn fn) {
    return std::make_unique<CDelegatePlain<T, MemberFn>>(target, fn);
}

// For a member of a base class of T, called on that base subobject of *target.
template <class T, class MemberFn>
DelegatePtr<MemberFn> NewDelegateEx(T* target, MemberFn fn) {
    return std::make_unique<CDelegateEx<T, MemberFn>>(target, fn);
}

// A delegate around a callable, for tools and tests that have no object to bind. It is its own
// target, so no probe matches it: take it out with CDelegateList::RemoveEntry.
template <class... Args, class Fn>
std::unique_ptr<CDelegate<Args...>> NewDelegateFn(Fn fn) {
    class CFnDelegate final : public CDelegate<Args...> {
    public:
        explicit CFnDelegate(Fn f) : m_fn(std::move(f)) {}

        void              Invoke(Args... args) override { m_fn(std::forward<Args>(args)...); }
        const void*       GetTarget() const override { return this; }
        CDelegateFunction GetFunction() const override { return {}; }

    private:
        Fn m_fn;
    };
    return std::make_unique<CFnDelegate>(std::move(fn));
}

template <class... Args>
class CDelegateList {
public:
    using Delegate = CDelegate<Args...>;

    CDelegateList() = default;
    ~CDelegateList() {
        assert(m_invokeDepth == 0 && "a listener list destroyed by one of its own handlers");
        while (!m_entries.empty()) {  // the last first
            m_entries.pop_back();
        }
    }
    CDelegateList(const CDelegateList&)            = delete;
    CDelegateList& operator=(const CDelegateList&) = delete;

    // Appends; a null delegate is not appended.
    void Add(std::unique_ptr<Delegate> delegate) {
        if (delegate) {
            m_entries.push_back(std::move(delegate));
        }
    }

    // Calls every entry front to back, including entries appended by the handlers themselves.
    void Invoke(Args... args) {
        const CInvokeScope scope(*this);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (Delegate* const entry = m_entries[i].get()) {
                entry->Invoke(args...);
            }
        }
    }

    // Takes out the first entry bound to the probe's target and function; the probe is consumed
    // whether an entry matched or not. Returns whether one did.
    bool Remove(std::unique_ptr<Delegate> probe) {
        if (!probe) {
            return false;
        }
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i] && m_entries[i]->SameBinding(*probe)) {
                TakeOut(i);
                return true;
            }
        }
        return false;
    }

    // Takes out the entry itself, found by address; false when it is not in the list.
    bool RemoveEntry(const Delegate* entry) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (entry != nullptr && m_entries[i].get() == entry) {
                TakeOut(i);
                return true;
            }
        }
        return false;
    }

    void Clear() {
        for (size_t i = m_entries.size(); i-- > 0;) {
            if (m_entries[i]) {
                TakeOut(i);
            }
        }
    }

    size_t Count() const {
        size_t count = 0;
        for (const auto& entry : m_entries) {
            count += entry ? 1 : 0;
        }
        return count;
    }
    bool IsEmpty() const { return Count() == 0; }

private:
    class CInvokeScope {
    public:
        explicit CInvokeScope(CDelegateList& list) : m_list(list) { ++m_list.m_invokeDepth; }
        ~CInvokeScope() {
            if (--m_list.m_invokeDepth == 0) {
                m_list.Compact();
            }
        }
        CInvokeScope(const CInvokeScope&)            = delete;
        CInvokeScope& operator=(const CInvokeScope&) = delete;

    private:
        CDelegateList& m_list;
    };

    void TakeOut(size_t index) {
        if (m_invokeDepth == 0) {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
            return;
        }
        // An entry may be the one running; it lives until the outermost invoke has returned.
        m_retired.push_back(std::move(m_entries[index]));
        m_hasHoles = true;
    }

    void Compact() {
        if (m_hasHoles) {
            std::erase(m_entries, nullptr);
            m_hasHoles = false;
        }
        m_retired.clear();
    }

    std::vector<std::unique_ptr<Delegate>> m_entries;
    std::vector<std::unique_ptr<Delegate>> m_retired;  // removed during an invoke
    int                                    m_invokeDepth = 0;
    bool                                   m_hasHoles    = false;
};
