// The layout of the schemes that write a Marvell PXA3xx boot ROM's
// relocation table (BootRomRelocationTable.h): a reserved area of R blocks
// below its end E hands out a replacement for every bad block of a socket,
// image blocks on bad blocks are programmed into their replacements, the
// device's last R blocks stay out of the data selection, and block 0's last
// page carries each socket's table with the target's spare code.
//
// The Monahans schemes and the boot-ROM scheme are this core with a policy:
// which settings place the area (the "MON: ..." settings, or the general
// "RBA area: ..." settings with a direction), the class name the developer
// traces show, the source file of raises and the table page's spare code.
// A variant with behaviour of its own (on-chip ECC, its own settings)
// overrides ReadVariantSettings, Writer or QueryExpOnChipECCState.
//
// Nothing here assumes the scheme is the job's only one: a composite scheme
// may build it on a front part of the device; "the device" is the block
// count it was given. With the area at its default place no block of the
// programmed range lies in it.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/rba/BootRomRelocationTable.h"

class BBMgr_RelocationTableLayout : public BadBlockMgr {
 public:
  struct Policy {
    enum class Settings : std::uint8_t {
      kMonahans,  // "MON: ..." settings, "Spare area" switch, force-filling
      kBootRom,   // "RBA area: ..." settings and direction, code always written
    };
    const char* cls;   // the class name of the developer traces
    const char* file;  // source file name of raises
    Settings settings;
    const bbm::rba::TableWriter* writer;
    bool reads_ecc_swap;  // "ECC Byte Swap Enable", read after "Spare area"
  };

  static constexpr const char* m_spec_func_mon_rsv_blocks = "MON: Number of Reserved blocks";
  static constexpr const char* m_spec_func_mon_rsv_end = "MON: Next Block of Reserved Area";
  static constexpr const char* m_spec_func_mon_force_ff =
      "MON: Force filling FF to reserved bad block tables";
  static constexpr const char* m_spec_func_ecc_swap = "ECC Byte Swap Enable";
  static constexpr const char* m_spec_func_rba_blocks = "RBA area: Number of blocks";
  static constexpr const char* m_spec_func_rba_start = "RBA area: Start block";
  static constexpr const char* m_spec_func_rba_direction = "Reserved block direction";

  // Pages of block 0 below the table page that force-filling leaves erased.
  static constexpr std::uint32_t kForceFillPages = 23;

  BBMgr_RelocationTableLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);
  ~BBMgr_RelocationTableLayout() override;

  void Initialize() override;
  void BlockNumTranslate(std::uint32_t block, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  void PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& data,
                       ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  // `from` is not used: a block goes to its replacement or stays.
  virtual void BlockNumTranslate(std::uint32_t block, std::uint32_t* out, std::uint32_t from);

  const bbm::rba::BootRomRelocationTable& Table() const { return m_table; }
  const Policy& SchemePolicy() const { return m_policy; }

  std::uint32_t m_rsv_blocks;  // R
  std::uint32_t m_rsv_end;     // E
  std::uint32_t m_rsv_start;   // F = E - R
  bool m_downward;
  bool m_update_ecc;  // "Spare area"
  bool m_ecc_swap;    // "ECC Byte Swap Enable"
  bool m_force_ff;
  bbm::rba::BootRomRelocationTable m_table;  // replacements and table pages per socket
  std::uint8_t* m_scratch;  // the exchanged copy of the table page on a 16-bit bus

 protected:
  // Settings of a variant, read right after BadBlockMgr::Initialize.
  virtual void ReadVariantSettings() {}
  // The spare code of the table page.
  virtual const bbm::rba::TableWriter& Writer() const { return *m_policy.writer; }

 private:
  void ReadMonahansSettings();
  void ReadBootRomSettings();
  void DeselectArea();
  std::uint32_t ReservedCount(const char* key, const char* missing);

  Policy m_policy;
};
