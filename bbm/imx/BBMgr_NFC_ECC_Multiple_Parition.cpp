// The generic multi-partition layout for targets whose NAND flash
// controller expects its own bad-block marks: the device algorithm marks
// bad blocks at the controller's positions and fills them with zeros.
#include <cstdint>
#include <memory>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/BlockMarkMaskTable.h"
#include "bbm/mpf/BBMgr_GenericMPF.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_NFC_ECC_Multiple_Partition";
constexpr std::size_t kMarkEntries = 64;

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
 public:
  BBMgr_NFC_ECC_Multiple_Parition(BB_SCHEME_CTOR_PARAMS)
      : BBMgr_GenericMPF(BB_SCHEME_CTOR_ARGS), m_BBMarkTable(new std::uint16_t[kMarkEntries]) {
    if (!bbm::BlockMarkMaskTable::FillNfcController64(m_BBMarkTable.get(), m_dev_bus_width)) {
      Raise(EXC_RUNTIME, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
  }
  ~BBMgr_NFC_ECC_Multiple_Parition() override {
    m_BBMarkTable.reset();
    dbgprintf("BBMgr_NFC_ECC_Multiple_Parition: dtor\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_NFC_ECC_Multiple_Parition>(params); }

  bool HasSpecialBBmark() override { return true; }
  const std::uint16_t* GetSpecialBBmark() override { return m_BBMarkTable.get(); }
  bool FillBadBlocksWithZeros() override { return true; }

 private:
  std::unique_ptr<std::uint16_t[]> m_BBMarkTable;
};

}  // namespace

BB_SCHEME_RECORD(0x81, "NFC MPF", kFile, &BBMgr_NFC_ECC_Multiple_Parition::Construct);
