#include "platform/Delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CallLog = std::vector<std::string>;

struct CListener {
    CListener(CallLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}

    void OnEvent(int a, int b) { m_log.push_back(m_name + ":" + std::to_string(a + b)); }
    void OnOther(int a, int b) { m_log.push_back(m_name + "-other:" + std::to_string(a * b)); }
    int  OnValue(int a, int b) const {  // result ignored by the list
        m_log.push_back(m_name + "-const:" + std::to_string(a - b));
        return a - b;
    }

    CallLog&    m_log;
    std::string m_name;
};

using PairList = CDelegateList<int, int>;

TEST(DelegateList, CallsInRegistrationOrderIncludingDuplicates) {
    CallLog   log;
    CListener a(log, "a");
    CListener b(log, "b");
    PairList  list;
    list.Invoke(1, 2);  // empty: nothing happens
    EXPECT_TRUE(log.empty());

    list.Add(NewDelegate(&a, &CListener::OnEvent));
    list.Add(NewDelegate(&b, &CListener::OnEvent));
    list.Add(NewDelegate(&a, &CListener::OnEvent));  // a duplicate is called again
    list.Add(NewDelegate(&b, &CListener::OnValue));
    list.Add(nullptr);  // never appended
    EXPECT_EQ(list.Count(), 4u);

    list.Invoke(5, 2);
    EXPECT_EQ(log, (CallLog{"a:7", "b:7", "a:7", "b-const:3"}));
}

TEST(DelegateList, RemoveTakesOnlyTheFirstMatchByTargetAndFunction) {
    CallLog   log;
    CListener a(log, "a");
    CListener b(log, "b");
    PairList  list;
    list.Add(NewDelegate(&a, &CListener::OnEvent));
    list.Add(NewDelegate(&a, &CListener::OnOther));
    list.Add(NewDelegate(&b, &CListener::OnEvent));
    list.Add(NewDelegate(&a, &CListener::OnEvent));

    // Absent probes: same function on another target, another function on the same target.
    CListener c(log, "c");
    EXPECT_FALSE(list.Remove(NewDelegate(&c, &CListener::OnEvent)));
    EXPECT_FALSE(list.Remove(NewDelegate(&b, &CListener::OnOther)));
    EXPECT_EQ(list.Count(), 4u);

    // The kind of the probe is not compared.
    EXPECT_TRUE(list.Remove(NewDelegateEx(&a, &CListener::OnEvent)));
    list.Invoke(2, 3);
    EXPECT_EQ(log, (CallLog{"a-other:6", "b:5", "a:5"}));

    EXPECT_TRUE(list.Remove(NewDelegate(&a, &CListener::OnEvent)));
    EXPECT_FALSE(list.Remove(NewDelegate(&a, &CListener::OnEvent)));
    EXPECT_EQ(list.Count(), 2u);
}

// Handlers that change the list they are called from.
struct CMutator {
    PairList*              list = nullptr;
    CallLog*               log  = nullptr;
    std::string            name;
    std::vector<CMutator*> removeOnCall;  // whose OnEvent to remove when called
    CMutator*              appendOnCall = nullptr;
    bool                   fireAgain    = false;

    void OnEvent(int a, int b) {
        log->push_back(name);
        for (CMutator* const other : removeOnCall) {
            list->Remove(NewDelegate(other, &CMutator::OnEvent));
        }
        if (appendOnCall != nullptr) {
            list->Add(NewDelegate(appendOnCall, &CMutator::OnEvent));
            appendOnCall = nullptr;
        }
        if (fireAgain) {
            fireAgain = false;
            list->Invoke(a, b);
        }
    }
};

struct CMutationFixture {
    PairList              list;
    CallLog               log;
    std::vector<CMutator> m{5};

    CMutationFixture() {
        const char* names[] = {"m0", "m1", "m2", "m3", "m4"};
        for (size_t i = 0; i < m.size(); ++i) {
            m[i].list = &list;
            m[i].log  = &log;
            m[i].name = names[i];
        }
        for (size_t i = 0; i < 4; ++i) {  // m4 starts outside the list
            list.Add(NewDelegate(&m[i], &CMutator::OnEvent));
        }
    }
};

TEST(DelegateList, HandlerRemovingItselfOrOthersDuringInvoke) {
    struct Case {
        const char*         what;
        size_t              remover;
        std::vector<size_t> removed;
        CallLog             firstCall;
        CallLog             secondCall;
    };
    const Case cases[] = {
        {"itself", 1, {1}, {"m0", "m1", "m2", "m3"}, {"m0", "m2", "m3"}},
        {"an earlier entry", 2, {0}, {"m0", "m1", "m2", "m3"}, {"m1", "m2", "m3"}},
        {"a later entry", 1, {2}, {"m0", "m1", "m3"}, {"m0", "m1", "m3"}},
        {"itself and the rest", 0, {0, 1, 2, 3}, {"m0"}, {}},
        {"the last entry from the last", 3, {3}, {"m0", "m1", "m2", "m3"}, {"m0", "m1", "m2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMutationFixture f;
        for (const size_t index : c.removed) {
            f.m[c.remover].removeOnCall.push_back(&f.m[index]);
        }
        f.list.Invoke(0, 0);
        EXPECT_EQ(f.log, c.firstCall);
        EXPECT_EQ(f.list.Count(), 4 - c.removed.size());

        f.m[c.remover].removeOnCall.clear();
        f.log.clear();
        f.list.Invoke(0, 0);
        EXPECT_EQ(f.log, c.secondCall);
    }
}

TEST(DelegateList, EntriesAppendedDuringInvokeAreReachedOnce) {
    CMutationFixture f;
    f.m[0].appendOnCall = &f.m[4];  // the fifth entry grows the storage under the walk
    f.list.Invoke(0, 0);
    EXPECT_EQ(f.log, (CallLog{"m0", "m1", "m2", "m3", "m4"}));
    EXPECT_EQ(f.list.Count(), 5u);
}

TEST(DelegateList, NestedInvokeWithRemovalKeepsEveryWalkConsistent) {
    CMutationFixture f;
    f.m[1].fireAgain    = true;                // m1 fires the list again from inside the walk
    f.m[2].removeOnCall = {&f.m[2], &f.m[0]};  // in the inner walk m2 removes itself and m0
    f.list.Invoke(0, 0);
    // Outer: m0 m1 [inner: m0 m1 m2 m3] then m2 and m0 are gone: m3.
    EXPECT_EQ(f.log, (CallLog{"m0", "m1", "m0", "m1", "m2", "m3", "m3"}));
    EXPECT_EQ(f.list.Count(), 2u);
}

TEST(DelegateList, ClearDuringInvokeStopsTheWalk) {
    struct CClearer {
        PairList* list = nullptr;
        int       hits = 0;
        void      OnEvent(int, int) {
                 ++hits;
                 list->Clear();
        }
    };
    PairList list;
    CClearer a{&list};
    CClearer b{&list};
    list.Add(NewDelegate(&a, &CClearer::OnEvent));
    list.Add(NewDelegate(&b, &CClearer::OnEvent));
    list.Invoke(0, 0);
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(b.hits, 0);
    EXPECT_TRUE(list.IsEmpty());
}

// A class whose handler lives in its second base, at a non-zero offset from the object's start.
struct CFirstBase {
    virtual ~CFirstBase() = default;
    int m_padding[4]      = {};
};
struct CSinkBase {
    virtual ~CSinkBase() = default;
    void OnNotify(int code) {
        m_seenSelf = this;
        m_lastCode = code;
    }
    const CSinkBase* m_seenSelf = nullptr;
    int              m_lastCode = 0;
};
struct CControl : CFirstBase, CSinkBase {};

TEST(Delegate, BaseMemberIsCalledOnTheRightSubobject) {
    CControl               control;
    const CSinkBase* const sink = &control;
    ASSERT_NE(static_cast<const void*>(sink), static_cast<const void*>(&control));

    CDelegateList<int> list;
    list.Add(NewDelegateEx(&control, &CSinkBase::OnNotify));
    list.Invoke(33);
    EXPECT_EQ(control.m_seenSelf, sink);
    EXPECT_EQ(control.m_lastCode, 33);

    // The delegate keeps the object as bound; a binding through the sink pointer is another one.
    auto ex = NewDelegateEx(&control, &CSinkBase::OnNotify);
    EXPECT_EQ(ex->GetTarget(), static_cast<const void*>(&control));
    EXPECT_FALSE(list.Remove(NewDelegate(static_cast<CSinkBase*>(&control), &CSinkBase::OnNotify)));
    EXPECT_TRUE(list.Remove(std::move(ex)));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(Delegate, ExOfAnOwnMemberBehavesLikeThePlainDelegate) {
    CallLog   log;
    CListener a(log, "a");
    auto      plain = NewDelegate(&a, &CListener::OnEvent);
    auto      ex    = NewDelegateEx(&a, &CListener::OnEvent);
    EXPECT_EQ(plain->GetTarget(), ex->GetTarget());
    EXPECT_TRUE(plain->GetFunction() == ex->GetFunction());
    EXPECT_FALSE(plain->GetFunction() == NewDelegate(&a, &CListener::OnOther)->GetFunction());
    plain->Invoke(1, 1);
    ex->Invoke(1, 1);
    EXPECT_EQ(log, (CallLog{"a:2", "a:2"}));
}

TEST(Delegate, CallableDelegatesMatchOnlyThemselves) {
    CDelegateList<int> list;
    int                sum   = 0;
    auto               first = NewDelegateFn<int>([&](int v) { sum += v; });
    const auto*        entry = first.get();
    list.Add(std::move(first));
    list.Add(NewDelegateFn<int>([&](int v) { sum += 10 * v; }));
    list.Invoke(1);
    EXPECT_EQ(sum, 11);

    // Two callables never compare equal, so only removal by entry takes one out.
    EXPECT_FALSE(list.Remove(NewDelegateFn<int>([](int) {})));
    EXPECT_TRUE(list.RemoveEntry(entry));
    EXPECT_FALSE(list.RemoveEntry(entry));
    list.Invoke(1);
    EXPECT_EQ(sum, 21);
}

}  // namespace
