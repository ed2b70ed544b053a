// The partition layout of the i.MX NAND flash controller schemes: up to 16
// partitions from the QMP settings, each partition's data in its good blocks
// from its Start, and the last used partition holding the bad-block tables
// the target reads (or an ordinary partition, as the policy says). Devices
// that already carry a main table can be read by it instead of a mark scan.
//
// The schemes differ by their Policy (checks, how the table partition is
// selected and mapped, the mark table, the table reader, their texts) and
// by a small subclass that builds their table pages and posts their own
// traces through the hooks below. What the core holds per object: the
// partitions, the bad counts per socket and partition, the four maps and
// page buffers from the host, the bad-block bytes read from the devices'
// tables, the mark table, and which sockets the scheme failed on the
// current device set (a socket failed on one set takes part again on the
// next).
//
// How a scheme builds on it: its file holds its Policy, its class derived
// from this one (overriding Initialize to read its own settings first,
// PageDataGet for its table pages and the Trace hooks for its lines) and its
// record. The Policy's shared_* fields let a scheme keep its partition count
// and line buffer at file level, shared by every object of the scheme.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/common/BlockMarkMaskTable.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/QmpPartitionSettings.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/imx/MtdBbtPage.h"

class BBMgr_ImxLayout : public BBMgr_Qualcomm {
 public:
  static constexpr int kPartitions = bbm::mpf::QmpPartitionSettings::kPartitions;
  static constexpr int kTablePages = 4;  // page 0 of the four top blocks

  // How the last used partition holds the tables.
  enum class TopTables {
    kNone,      // an ordinary partition: its data forward from its Start
    kByLength,  // its Length blocks from its End down, the k-th on its k-th good block down
    kFour,      // the device's four top logical blocks, the same way
    kTopBlock,  // its data forward from its Start, the table on its highest good block
  };
  enum class MarkTable {
    kOnePosition64,    // the mark settings, one default position
    kFromOffset64,     // "Bad Block Marker Offset" alone
    kNfcController64,  // fixed; built by the constructor
  };
  enum class Reader {
    kNone,             // no table read back
    kGapped,           // main tables in the reference placement
    kLinearWithMarks,  // a linear table of the first W blocks; blocks from W by their marks
  };

  // The family's common choices are the defaults; a scheme names what it
  // changes.
  struct Policy {
    const char* file;                         // source file name of the raises
    TopTables tables = TopTables::kNone;      // the table partition's form
    bool identity_map = true;                 // maps start as the identity, else 0xFFFFFFFF
    const char* length_text = "Partition length exceeds partition size.";  // the Length check's text
    bool start_length_checks = false;  // Start and Length against the device before the layout checks
    bool overlap_with_used = false;    // overlap against the previous used partition only
    MarkTable marks = MarkTable::kOnePosition64;
    Reader reader = Reader::kNone;
    // printf form: partition (from 0), socket
    const char* shortage_line = "Not enough blocks in partition %d on DUT%d \n";
    // printf form: bad count, partition (from 0), socket
    const char* too_many_line = "Too many bad (%d) blocks in partition %d on DUT%d";
    const char* end_assert = "assert failed: endPart<m_dev_blocks";  // the map's guard on End
    const char* alloc_text = "Malloc is not successful.";              // a refused host allocation
    std::int32_t* shared_part_count = nullptr;  // the used-partition count kept at file level, or null
    char* shared_text = nullptr;                // the line buffer kept at file level, or null
    std::size_t shared_text_size = 0;
    // The first `limited_parts` partitions also fail a socket with more
    // than `limit` bad blocks in them, with `limit_line` (printf form:
    // partition from 0, socket) in place of the shortage line.
    int limited_parts = 0;
    std::uint32_t limit = 0;
    const char* limit_line = nullptr;
  };

  BBMgr_ImxLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);
  ~BBMgr_ImxLayout() override;

  // Base set-up, the buffers, the partitions and their checks, the maps, the
  // mark table and, last, the selection (nothing is selected before every
  // check has passed).
  void Initialize() override;
  // The socket's map entry; a logical block past the device raises 552
  // "Wrong Block # Passed In".
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  using BBMgr_Skip::BlockNumTranslate;
  std::uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  // The image page for the sockets with data (see SocketsWithData).
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  // The base check, then the maps and the scheme's reports; true also when
  // the host answered stop to a socket this scheme failed.
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  const std::uint16_t* GetSpecialBBmark() override { return m_mark_table.Codes(); }

  // ---- Reading the devices' tables (the table-style scan) ----
  BBMARK_STYLE_E BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableGetNumPages() override;
  bool BB_TableQueryPage(int i, int& block, int& page) override;
  int BB_TableAnalyzeResult(int i, std::uint16_t** data) override;
  bool BB_GetBadBlockInfo(std::uint8_t* info) override;

  // ---- Shared operations ----
  bool IsPartitionUsed(int n) const { return m_parts.Used(n); }
  // Exchanges the bytes of every 16-bit word of the first n bytes; an odd n
  // raises 39.
  void SwapEndianBuff(std::uint8_t* buf, std::uint32_t n);
  // Read words into a byte page (width 0: the bus width; words 0: main and
  // spare words); another width raises 553 "Flexmemcpy Error\n".
  void Flexmemcpy(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t words, std::uint32_t width);
  // "Skt P StartB EndB Size BB" (before partition 0) and one line per used
  // partition of socket d.
  void PrintPartitionTable(int d, int n);
  // One line per listed bad block of socket d: where its logical block
  // went, or "Not used" when it stayed (every block moved or not with
  // `every`).
  void PrintMappedBlocks(int d, bool every = false);
  void MapBlocks();

  const bbm::mpf::QmpPartitionSettings& Partitions() const { return m_parts; }
  std::int32_t UsedPartitions() const { return *m_part_count; }
  std::uint32_t BadCount(int d, int n) const { return m_bad_count[d][n]; }
  const std::uint32_t* Map(int d) const { return m_maps[d]; }
  bool SocketFailed(int d) const { return m_failed[d]; }
  // Socket d as the lines number it: 4 - d.
  static int SocketOf(int d) { return static_cast<int>(SocketNumChange(static_cast<std::uint32_t>(d) + 1)); }

 protected:
  // "BBT Enabled" (0 when missing; above 1 refused with 553) and "Debug
  // Messages in Eventlog" (1 when missing), then `banner` (printf form: the
  // build date and time, then the two values).
  void ReadBbtSettings(const char* banner);
  // The table partition's form for this job (0xDC chooses it by a setting).
  void SetTopTables(TopTables tables) { m_tables = tables; }
  TopTables Tables() const { return m_tables; }
  // Index of the last used partition, or -1.
  int LastUsed() const;

  // Bit d set: socket d gets data for the logical block: the scheme has not
  // failed it and its map keeps the block in its partition on the device.
  unsigned SocketsWithData(std::uint32_t block) const;
  void KeepData(std::uint32_t block, DATA_MODE_E& mode, std::uint8_t* data[4]) const;

  // Fails socket d: the line to the event log and the host's report.
  void Fail(int d, const char* line, std::uint32_t address, std::uint16_t expected);
  // Forgets the failures of the last device set.
  void ClearFailures();
  bool StopAnswered() const { return m_fail.StopAnswered(); }

  // Formats a line into the scheme's line buffer (cut at its end) and posts
  // it; a line over 85 characters goes through MgrLogMsg.
  void Post(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Socket d's page buffer of m_page_sz_bytes.
  std::uint8_t* PageBuffer(int d) const { return m_page_buf[d]; }
  // Builds socket d's table page in its buffer (see MtdBbtPage::Build).
  std::uint32_t BuildTable(int d, const std::uint8_t* base, const bbm::imx::MtdBbtFormat& f,
                           bbm::imx::MtdBbtPage::Trace* trace = nullptr);
  // The reader's format.
  bbm::imx::MtdBbtFormat ReadFormat() const;
  // Blocks the linear reader holds: the main-area bus words per page.
  std::uint32_t LinearTableBlocks() const { return m_page_size; }

  // Page i's table block.
  std::uint32_t TableBlockOf(int i) const { return m_dev_blocks - kTablePages + static_cast<std::uint32_t>(i); }
  // The main table's logical block, translated into block[4].
  int TopBlock(std::uint32_t* block);
  // The event-log forms of a table page read on socket d and of one found.
  void PostTableRead(int d, int i);
  void PostTableFound(int d, int i);
  // The partition table of every socket taking part, then the mapped
  // blocks of every socket.
  void ReportLayout(bool every_block);

  // ---- Hooks for the scheme's own lines and steps ----
  virtual void TraceSearch(int i) { (void)i; }
  virtual void TraceRead(int d, int i) { (void)d, (void)i; }
  virtual void TraceFound(int d, int i) { (void)d, (void)i; }
  // A table read back marks its own block (table byte t).
  virtual void TraceOwnBlock(int d, std::uint32_t block, int i, std::uint32_t t) {
    (void)d, (void)block, (void)i, (void)t;
  }
  // A top logical block of socket d went to another physical block; by
  // default the main table's move is posted.
  virtual void TraceTopMoved(int d, std::uint32_t logical, std::uint32_t physical);
  // Before and after the maps of BadBlocksReadNotify.
  virtual void BeforeMaps() {}
  virtual void AfterMaps() {}

  const Policy m_policy;
  TopTables m_tables;
  std::uint32_t m_BBTEnabled;
  std::uint32_t m_DebugLevel;
  bbm::mpf::QmpPartitionSettings m_parts;
  std::int32_t m_NumParts;
  std::int32_t* m_part_count;  // m_NumParts or the scheme's shared count
  std::uint32_t m_bad_count[kSockets][kPartitions];
  std::uint32_t* m_maps[kSockets];
  std::uint8_t* m_page_buf[kSockets];
  std::uint8_t* m_DevBBInfo;
  std::int32_t m_TableIndex;
  std::uint32_t m_TableBlock[kSockets];
  bbm::BlockMarkMaskTable m_mark_table;
  bbm::SocketFailReport m_fail;
  bool m_failed[kSockets];
  bool m_table_scan;  // a table scan of this device set has begun
  char m_MsgBuf[128];
  char* m_text;
  std::size_t m_text_size;

 private:
  // A host block; a refusal raises 553 with the policy's text.
  void* Allocate(std::uint64_t bytes);
  void CheckPartitions();
  void Select();
  void MapTop(int d, int n);
  void OwnBlockMarked(int d, std::uint32_t block, int i, std::uint32_t t);
  void MarkPage(int i, std::uint16_t** data);
  std::uint32_t MarkPageCount() const;
};
