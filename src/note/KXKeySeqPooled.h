#pragma once

// The key sequences of Sync, Crazy, PET and FAMILY: once per game Prepare shuffles the
// library's moves of each length into a fixed order and draws twenty finish moves, all from the
// seed; each request then serves the next entry of its list, starting over at the end. One move
// is queued at a time.

#include <cstdint>
#include <vector>

#include "KXKeySeq.h"

class CKXKeySeqPooled : public CKXKeySeq {
public:
    CKXKeySeqPooled(uint32_t seed, int32_t kind);

    int32_t Evaluate() override;
    bool    GetState(std::vector<CDanceMove>& queue, CDanceMove& typed) override;
    bool    TypeKeys(const KXKeyEvents& events) override;
    bool    Peek(CDanceMove& typed, CDanceMove& next) override;
    bool    QueueFinishMove(int32_t level) override;
    bool    EnterLibraryLevel(int32_t) override { return false; }
    bool    QueueNextMove(int32_t level) override;
    bool    QueueMoveAfter(int32_t, int32_t level) override { return QueueNextMove(level); }

    const std::vector<uint32_t>&             GetCursors() const { return m_cursors; }
    const std::vector<std::vector<int32_t>>& GetIdLists() const { return m_idLists; }
    const std::vector<CDanceMove>&           GetFinishPool() const { return m_finishPool; }

protected:
    virtual bool AcceptsDigit(int32_t digit) const = 0;
    virtual bool ReadsPetKeys() const { return false; }
    // The finish pool and cursor a finish request at `level` serves.
    virtual std::vector<CDanceMove>* FinishPoolAt(int32_t level, uint32_t*& cursor);

    bool Prepare4(uint32_t seed) { return PrepareLists(seed, false); }
    bool Prepare8(uint32_t seed) { return PrepareLists(seed, true); }
    // The next listed move at `level`, not yet queued; false when there is none.
    bool NextListed(int32_t level, CDanceMove& move);
    void Append(CDanceMove& move);

    std::vector<uint32_t>             m_cursors;  // [0] the finish pool, [n] idLists[n]
    std::vector<std::vector<int32_t>> m_idLists;
    std::vector<CDanceMove>           m_finishPool;

private:
    bool PrepareLists(uint32_t seed, bool eightKeys);
};

class CKXKeySeqSync4 final : public CKXKeySeqPooled {
public:
    using CKXKeySeqPooled::CKXKeySeqPooled;
    bool Prepare(uint32_t seed) override { return Prepare4(seed); }

private:
    bool AcceptsDigit(int32_t digit) const override { return digit % 2 == 0 && digit < 10; }
};

class CKXKeySeqSync8 final : public CKXKeySeqPooled {
public:
    using CKXKeySeqPooled::CKXKeySeqPooled;
    bool Prepare(uint32_t seed) override { return Prepare8(seed); }

private:
    bool AcceptsDigit(int32_t digit) const override { return digit < 10; }
};

// Crazy adds twenty eleven-key finish moves that level 11 serves.
class CKXKeySeqCrazy : public CKXKeySeqPooled {
public:
    CKXKeySeqCrazy(uint32_t seed, int32_t kind, bool eightKeys);
    bool Prepare(uint32_t seed) override;

    const std::vector<CDanceMove>& GetLongFinishPool() const { return m_longFinishPool; }

protected:
    std::vector<CDanceMove>* FinishPoolAt(int32_t level, uint32_t*& cursor) override;
    bool                     AcceptsDigit(int32_t digit) const override {
        return digit < 10 && (m_eightKeys || digit % 2 == 0);
    }

    std::vector<CDanceMove> m_longFinishPool;
    uint32_t                m_longCursor = 0;
    bool                    m_eightKeys  = false;
};

class CKXKeySeqCrazy4 final : public CKXKeySeqCrazy {
public:
    CKXKeySeqCrazy4(uint32_t seed, int32_t kind) : CKXKeySeqCrazy(seed, kind, false) {}
};

class CKXKeySeqCrazy8 final : public CKXKeySeqCrazy {
public:
    CKXKeySeqCrazy8(uint32_t seed, int32_t kind) : CKXKeySeqCrazy(seed, kind, true) {}
};

// Serves Sync8's listed moves and only the eleven-key finish moves; reads no keys.
class CKXKeySeqCrazyFinish final : public CKXKeySeqCrazy {
public:
    CKXKeySeqCrazyFinish(uint32_t seed, int32_t kind) : CKXKeySeqCrazy(seed, kind, true) {}

    int32_t Evaluate() override;
    bool    GetState(std::vector<CDanceMove>&, CDanceMove&) override { return false; }
    bool    TypeKeys(const KXKeyEvents&) override { return false; }
    bool    Peek(CDanceMove&, CDanceMove&) override { return false; }
    bool    QueueFinishMove(int32_t level) override;
};

// PET marks some keys for the pet; PET_HARD turns them into the second key group (W A S D).
class CKXKeySeqPet : public CKXKeySeqPooled {
public:
    using CKXKeySeqPooled::CKXKeySeqPooled;
    bool Prepare(uint32_t seed) override { return Prepare4(seed); }
    bool QueuePetFinishMove(int32_t level, int32_t byLevel) override;
    bool QueuePetMove(int32_t level, int32_t byLevel) override;
    bool QueuePetMoveAfter(int32_t, int32_t level, int32_t byLevel) override {
        return QueuePetMove(level, byLevel);
    }
    void MarkPetKeys(CDanceMove& move, uint32_t seed, int32_t level, bool byLevel,
                     bool avoidMarked) const;

protected:
    bool              AcceptsDigit(int32_t) const override { return true; }
    bool              ReadsPetKeys() const override { return true; }
    virtual uint32_t& PetMask(CDanceMove& move) const { return move.petMarks; }
    virtual void      TakePetKey(CDanceMove& move, uint32_t position) const;
};

class CKXKeySeqPetHard final : public CKXKeySeqPet {
public:
    using CKXKeySeqPet::CKXKeySeqPet;

private:
    uint32_t& PetMask(CDanceMove& move) const override { return move.petKeys; }
    void      TakePetKey(CDanceMove& move, uint32_t position) const override;
};
