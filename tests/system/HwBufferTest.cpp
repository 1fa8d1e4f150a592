/*
 * Checks a hardware buffer manager against a device that records its calls, so the flags of each
 * lock can be read back. The fixture initializes a new manager for each test, which brings the
 * shared vertex rings, one for each format row, and the shared index ring. The tests lock these
 * rings or create buffers of their own, which they delete themselves.
 */
#include "system/HwBufferMgrD3D.h"

#include <gtest/gtest.h>

#include "platform/RenderDeviceRecording.h"
#include "system/VertexFormat.h"

namespace {

class HwBuffers : public ::testing::Test {
protected:
    void SetUp() override { m_manager.Initialize(); }

    // Flags of the last buffer lock the device saw.
    uint32_t LastLockFlags() const {
        // Searches from the newest call backwards; a buffer lock has its flags in field c.
        for (auto it = m_device.GetCalls().rbegin(); it != m_device.GetCalls().rend(); ++it) {
            if (it->call == DevCall::LockBuffer) {
                return it->c;
            }
        }
        // No lock was recorded. This value matches none of the flags the tests compare with, so
        // their check fails.
        return 0xFFFFFFFFu;
    }

    // Declared before m_manager, which takes its address and is destroyed first.
    CRecordingDevice m_device;
    CHwBufferMgrD3D  m_manager{&m_device};
};

TEST_F(HwBuffers, TheVertexFormatTableStartsWithThreeRows) {
    EXPECT_EQ(VertexFormatTable.count, 3u);
    const struct {
        int32_t  row;
        uint32_t stride, fvf;
    } rows[] = {{VtxFmtPosColor, 16, 0x42},
                {VtxFmtPosColorTex, 24, 0x142},
                {VtxFmtScreenColorTex, 28, 0x144}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].row, i);
        EXPECT_EQ(VertexFormatTable.rows[i].stride, rows[i].stride);
        EXPECT_EQ(VertexFormatTable.rows[i].fvf, rows[i].fvf);
        EXPECT_EQ(m_manager.GetSharedVertexBuffer(i)->GetStride(), rows[i].stride);
        EXPECT_EQ(m_manager.GetSharedVertexBuffer(i)->GetCount(), 2048u);
    }
    EXPECT_EQ(m_manager.GetSharedIndexBuffer()->GetIndexSize(), 2u);
    // Filling a copy leaves the shared table at its three rows for the other tests.
    CVertexFormatTable full = VertexFormatTable;
    while (full.count < CVertexFormatTable::MAX_ROWS) {
        full.Append(4, 0);
    }
    EXPECT_EQ(full.Append(4, 0), -1) << "a full table refuses the row";
}

TEST_F(HwBuffers, RingsAppendThenWrapWithADiscard) {
    auto* ring = static_cast<CHwDynVtxBufferD3D*>(m_manager.GetSharedVertexBuffer(0));
    // 2000 + 40 is 2040, within the 2048 elements, so the first lock appends and promises not to
    // overwrite data in use. The next would end at 2080, so it starts over at 0 with a discard and
    // leaves the cursor at 40.
    ring->SetCursor(2000);
    uint32_t first = 99;
    ASSERT_NE(ring->LockElements(&first, 40), nullptr);
    ring->Unlock();
    EXPECT_EQ(first, 2000u);
    EXPECT_EQ(LastLockFlags(), DevLock::NoOverwrite);
    ASSERT_NE(ring->LockElements(&first, 40), nullptr);
    ring->Unlock();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(LastLockFlags(), DevLock::Discard);
    EXPECT_EQ(ring->GetCursor(), 40u);

    ring->SetCursor(0);
    ASSERT_NE(ring->LockElements(&first, 2048), nullptr) << "the whole ring fits";
    ring->Unlock();
    EXPECT_EQ(LastLockFlags(), DevLock::NoOverwrite);
    EXPECT_EQ(ring->LockElements(&first, 2049), nullptr) << "too large: refused, not thrown";
    EXPECT_FALSE(ring->IsLocked());

    auto* indices = static_cast<CHwDynIdxBufferD3D*>(m_manager.GetSharedIndexBuffer());
    // 2040 + 12 is 2052, past the end, so the index ring wraps as well.
    indices->SetCursor(2040);
    ASSERT_NE(indices->LockElements(&first, 12), nullptr);
    indices->Unlock();
    EXPECT_EQ(first, 0u);
}

TEST_F(HwBuffers, LockModesFollowTheBufferKind) {
    CHwVtxBufferD3D* fixed     = m_manager.CreateVertexBuffer(16, 8, 0, true, false);
    CHwVtxBufferD3D* writeOnly = m_manager.CreateVertexBuffer(16, 8, HWBUF_WRITEONLY, true, false);
    EXPECT_EQ(fixed->LockFlagsFor(HwLockMode::Read), DevLock::ReadOnly);
    EXPECT_EQ(writeOnly->LockFlagsFor(HwLockMode::Read), 0u);
    EXPECT_EQ(fixed->LockFlagsFor(HwLockMode::Discard), 0u) << "only dynamic buffers discard";
    // Here the start element is passed in, whereas the rings above hand it back: 6 + 3 is 9, over
    // the 8 elements, while 4 + 4 ends exactly at the end.
    uint32_t first = 6;
    EXPECT_EQ(fixed->LockElements(&first, 3), nullptr) << "past the end";
    first = 4;
    ASSERT_NE(fixed->LockElements(&first, 4), nullptr);
    fixed->Unlock();
    delete writeOnly;
    delete fixed;
}

TEST_F(HwBuffers, DeviceLossReleasesAndRemakesDefaultPoolBuffers) {
    const size_t     before        = m_manager.GetVertexBufferCount();
    CHwVtxBufferD3D* managedStatic = m_manager.CreateVertexBuffer(16, 8, 0, true, false);
    CHwVtxBufferD3D* dynamic =
        m_manager.CreateVertexBuffer(16, 8, HWBUF_DYNAMIC, true, false);  // managed asked
    EXPECT_TRUE(managedStatic->IsManaged());
    EXPECT_FALSE(dynamic->IsManaged()) << "dynamic buffers live in the default pool";
    const BufferId kept = managedStatic->GetDeviceBuffer();

    // Direct3D 9 needs default-pool resources gone before a device reset; managed ones survive it,
    // so theirs keeps its identifier.
    m_manager.ReleaseBuffers();
    EXPECT_EQ(dynamic->GetDeviceBuffer(), 0u);
    EXPECT_EQ(managedStatic->GetDeviceBuffer(), kept);
    m_manager.RecreateBuffers();
    EXPECT_NE(dynamic->GetDeviceBuffer(), 0u);
    EXPECT_NE(m_manager.GetSharedVertexBuffer(0)->GetDeviceBuffer(), 0u);

    // The one buffer above the starting count is managedStatic; the count taken at the start
    // already covers the shared rings.
    delete dynamic;
    EXPECT_EQ(m_manager.GetVertexBufferCount(), before + 1) << "a deleted buffer unregisters";
    delete managedStatic;
    m_manager.Shutdown();
    EXPECT_EQ(m_manager.GetVertexBufferCount(), 0u);
    EXPECT_EQ(m_manager.GetIndexBufferCount(), 0u);
}

}  // namespace
