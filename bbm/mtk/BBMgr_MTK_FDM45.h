// The file-transfer layout for targets with the 4.5 flash disk manager: each
// partition also has a physical size ("Max blocks"), a code partition's mark
// flag ("MRFlag") names "ENFB" (1, with a block table) or "RESB" (2), and
// "Feature set" bit 0 chooses between the skipped code area with the
// partition start table (set) and fixed-size code partitions with the three
// FOTA header pages in partition 2's first block (clear). "Version" 2 gives
// every spare the scheme computes the version-2 layout.
//
// With fixed partitions, partition 3 on (up to the first that is not a code
// partition) starts where the partition before it ends: at its first block
// plus its Max blocks, or right behind its last block when it has none.
// Blocks between the partitions stay unmapped and get no page data; a
// partition that runs into the next one's first block fails the socket.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "bbm/mtk/BBMgr_MtkFtfLayout.h"

class BBMgr_MTK_FDM45 : public BBMgr_MtkFtfLayout {
 public:
  BBMgr_MTK_FDM45(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_MTK_FDM45() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // The version-2 spare of a rewritten page.
  void SetSpareAreaValues_Ver2(std::uint8_t* page, std::uint8_t* spare, bool pattern, std::uint32_t value);
  static std::array<std::uint8_t, 3> make_ecc_256_ECC2(std::span<const std::uint8_t, 256> data);
  static std::array<std::uint8_t, 2> make_ecc_8_ECC2(std::span<const std::uint8_t, 8> data);

  std::uint32_t m_PartMRFlag[kPartitions];
  std::uint32_t m_PartMaxBlocks[kPartitions];
  std::uint32_t m_Version;
  std::uint32_t m_FeatureSet;

 protected:
  void ReadPartition(int n) override;
  void ReadFurtherSettings() override;
  std::uint32_t MarkFlag(int j) const override { return m_PartMRFlag[j]; }
  const char* MarkText(int j) const override;
  std::uint32_t FsBlocksOf(int j) const override { return m_PartMaxBlocks[j]; }
  const char* FsBlocksKey() const override { return "Max blocks"; }
  bool MapCodeArea(int d) override;
  Rewrite ClassifyCodePage(std::uint32_t block, std::uint32_t page) const override;
  void WriteStartTable(int d, std::uint8_t* page) override;
  bool WriteHeaderPage(int d, std::uint32_t index, std::uint8_t* page) override;
  void WriteNewSpare(std::uint8_t* page, bool pattern, std::uint32_t value) override;
  bool SparesFit() const override;

 private:
  bool SkippedCodeArea() const { return (m_FeatureSet & 1u) != 0; }
  bool MapFixedPartitions(int d);
};
