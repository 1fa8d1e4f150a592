#pragma once

// The Normal and Free key sequences. Both work two ways: in queue mode the player is asked for
// the queued moves (a finish batch, or the moves the library links to a random one); in
// library mode any unused library move of the wanted length counts, and the queue holds the
// candidates that fit the keys typed so far.

#include <array>
#include <cstdint>

#include "KXKeySeq.h"

// What Normal and Free share: reading keys, the checks in both modes and the finish batch.
class CKXKeySeqQueued : public CKXKeySeq {
public:
    CKXKeySeqQueued(uint32_t seed, int32_t kind, int32_t finishCount);

    bool    Prepare(uint32_t) override { return true; }
    int32_t Evaluate() override;
    bool    GetState(std::vector<CDanceMove>& queue, CDanceMove& typed) override;
    bool    TypeKeys(const KXKeyEvents& events) override;
    bool    QueueFinishMove(int32_t level) override;

    int32_t finishCount;  // a finish batch holds 3 - finishCount moves; the rules set it

    bool IsLibraryMode() const { return m_libraryMode != 0; }
    bool IsFinishBatch() const { return m_finishBatch != 0; }

protected:
    // The library lists that library mode reads, in order (null where there is none).
    virtual std::array<const KXMoveList*, 2> LibraryLists(bool fourKeysOnly) const = 0;
    int32_t                                  TableKind() const { return EightKeysApply() ? 8 : 4; }
    bool                                     HeadCheck();
    bool                                     LibraryFilter();
    int32_t                                  LibraryCheck();
    // The first unused move of the library lists; false when there is none.
    bool FirstUnused(bool fourKeysOnly, CDanceMove& out) const;

    uint8_t  m_libraryMode = 0;
    uint8_t  m_finishBatch = 0;
    uint32_t m_batchSeed   = 0;
};

class CKXKeySeqFree final : public CKXKeySeqQueued {
public:
    CKXKeySeqFree(uint32_t seed, int32_t kind);

    bool Peek(CDanceMove& typed, CDanceMove& next) override;
    bool EnterLibraryLevel(int32_t level) override;
    bool QueueNextMove(int32_t) override { return false; }
    bool QueueMoveAfter(int32_t, int32_t) override { return false; }

    int32_t GetLibraryLevel() const { return m_libraryLevel; }

private:
    std::array<const KXMoveList*, 2> LibraryLists(bool fourKeysOnly) const override;

    int32_t m_libraryLevel = 0;
};

class CKXKeySeqNormal final : public CKXKeySeqQueued {
public:
    CKXKeySeqNormal(uint32_t seed, int32_t kind);

    uint8_t GetHighRows() const override { return m_highRows; }
    void    SetHighRows(uint8_t value) override { m_highRows = value; }
    bool    IsLibraryLevel(int32_t level) const override;
    bool    Peek(CDanceMove& typed, CDanceMove& next) override;
    bool    EnterLibraryLevel(int32_t level) override;
    bool    QueueNextMove(int32_t level) override;
    bool    QueueMoveAfter(int32_t moveId, int32_t level) override;

private:
    std::array<const KXMoveList*, 2> LibraryLists(bool fourKeysOnly) const override;
    void                             QueueLinked(const CKXMoveNode& node, int32_t level);

    uint8_t m_highRows = 0;
};
