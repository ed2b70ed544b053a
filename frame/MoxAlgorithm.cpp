#include <typeinfo>

#include "include/FlashAlg.h"
#include "include/FlashAlg64.h"
#include "platform/ose/ose.h"

MoxAlgorithm::MoxAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : MoxAlgorithm(parms, pins, ALGO_TYPE_BASIC, PROG_API_BASIC) {}

MoxAlgorithm::MoxAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type, PROG_API_TYPE_E api_type)
    : m_DevParms_p(parms), m_DevPins_p(pins), m_AlgoType(type), m_APIType(api_type) {
  for (std::uint32_t& w : m_HostWords) w = 0;
  dbgprintf("MoxAlgorithm Constructed\n");
}

MoxAlgorithm::~MoxAlgorithm() = default;

void MoxAlgorithm::ProgApiPtrSet(ProgAPI* api) {
  m_ProgAPI_p = api;
  if (APITypeGet() == PROG_API_FLASH) LM_Phapi::LMRegisterAPI(api);
}

int MoxAlgorithm::Initialize() {
  if (m_ProgAPI_p == nullptr) return ALG_OK;
  for (int pair = 0; pair < 3; ++pair) {
    m_HostWords[2 * pair] = m_ProgAPI_p->SktBaseAddrGet();
    m_HostWords[2 * pair + 1] = m_ProgAPI_p->GangSktBaseAddrGet();
  }
  m_HostWords[6] = m_ProgAPI_p->CompareDataRegGet();
  m_HostWords[7] = m_ProgAPI_p->CompareMaskRegGet();
  dbgprintf("MoxAlgorithm Initialized\n");
  return ALG_OK;
}

DEVPARMS* MoxAlgorithm::GetDevParms() { return m_DevParms_p; }
DEVPINS* MoxAlgorithm::GetDevPins() { return m_DevPins_p; }
ALGO_TYPE_E MoxAlgorithm::AlgoTypeGet() { return static_cast<ALGO_TYPE_E>(m_AlgoType); }
PROG_API_TYPE_E MoxAlgorithm::APITypeGet() { return m_APIType; }

// Without a host or a device record there is nothing to switch: that is a
// failure, never a success.
int MoxAlgorithm::PowerUp() {
  if (m_ProgAPI_p == nullptr || m_DevParms_p == nullptr) return ALG_DEVICE_FAIL;
  m_ProgAPI_p->PowerSupply1Set(m_DevParms_p->Supply1Level, true);
  m_ProgAPI_p->PowerSupply2Set(m_DevParms_p->Supply2Level, true);
  m_ProgAPI_p->PowerSupply3Set(m_DevParms_p->Supply3Level, true);
  return ALG_OK;
}

int MoxAlgorithm::PowerDown() {
  if (m_ProgAPI_p == nullptr) return ALG_DEVICE_FAIL;
  m_ProgAPI_p->PowerSupply1Set(0, true);
  m_ProgAPI_p->PowerSupply2Set(0, true);
  m_ProgAPI_p->PowerSupply3Set(0, true);
  return ALG_OK;
}

void MoxAlgorithm::AlgorithmDestruct(MoxAlgorithm* alg) {
  if (alg == nullptr) return;
  const std::uint32_t kind = static_cast<std::uint32_t>(alg->AlgoTypeGet()) & 0xFFFFu;
  const bool in_pool = (alg->m_AlgoType & ALGO_TYPE_POOL_MARK) != 0;
  switch (kind) {
    case ALGO_TYPE_3:
    case ALGO_TYPE_4:
      delete alg;
      break;
    case ALGO_TYPE_NAND:
    case ALGO_TYPE_8:
    case ALGO_TYPE_9: {
      // The full object: its start is where the pool block begins.
      FlashAlg64* full = dynamic_cast<FlashAlg64*>(alg);
      void* block = dynamic_cast<void*>(alg);
      if (in_pool) {
        dbgprintf("MoxAlg Destruct: manual delete from LM_Phapi buffer\n");
        if (full != nullptr) {
          full->~FlashAlg64();
        } else {
          alg->~MoxAlgorithm();
        }
        LM_Phapi::AlignedBufFree(block);
      } else if (full != nullptr) {
        delete full;
      } else {
        delete alg;
      }
      break;
    }
    case ALGO_TYPE_6: {
      FlashAlg64* full = dynamic_cast<FlashAlg64*>(alg);
      if (full != nullptr) {
        delete full;
      } else {
        delete alg;
      }
      break;
    }
    default:
      break;
  }
}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
    : FlashAlg(parms, pins, sectors, ALGO_TYPE_FLASH, PROG_API_FLASH) {}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, ALGO_TYPE_E type,
                   PROG_API_TYPE_E api_type)
    : MoxAlgorithm(parms, pins, type, api_type), m_DevSectors_p(sectors) {}

void FlashAlg::ProgApiPtrSet(ProgAPI* api) {
  m_FlashAPI_p = api;
  MoxAlgorithm::ProgApiPtrSet(api);
}

DEVSECTORS* FlashAlg::GetDevSectors() { return m_DevSectors_p; }

std::uint32_t FlashAlg::GetNumSectors() {
  return m_DevParms_p != nullptr ? m_DevParms_p->NumSectors : 0;
}
