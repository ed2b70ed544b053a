// The algorithm base classes the host drives: MoxAlgorithm (host link,
// device records, power) and FlashAlg (the flash operations). The virtual
// operations are declared in the order of the host's table. Every default
// that a concrete algorithm does not override refuses with exception 33
// through the module's exception path and returns 0.
#pragma once

#include <cstdint>

#include "frame/DeviceRecords.h"
#include "frame/LM_Phapi.h"
#include "include/AlgorithmTypes.h"
#include "include/FlashProgAPI.h"

class MoxAlgorithm {
 public:
  MoxAlgorithm(DEVPARMS* parms, DEVPINS* pins);
  MoxAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type, PROG_API_TYPE_E api_type);
  MoxAlgorithm(const MoxAlgorithm&) = delete;
  MoxAlgorithm& operator=(const MoxAlgorithm&) = delete;

  virtual void ProgApiPtrSet(ProgAPI* api);
  virtual int Initialize();
  virtual DEVPARMS* GetDevParms();
  virtual DEVPINS* GetDevPins();
  virtual ALGO_TYPE_E AlgoTypeGet();
  virtual PROG_API_TYPE_E APITypeGet();
  virtual int PowerUp();
  virtual int PowerDown();
  virtual ~MoxAlgorithm();

  // Destroys an algorithm by its kind (the low 16 bits of AlgoTypeGet); a
  // pool-placed object (bit 31 of the type word) is destroyed in place and
  // its block returned to the services' pool.
  static void AlgorithmDestruct(MoxAlgorithm* alg);

  // The eight host words cached by Initialize.
  static constexpr int kHostWords = 8;
  std::uint32_t HostWordGet(int i) const { return (i >= 0 && i < kHostWords) ? m_HostWords[i] : 0; }
  // The stored type word (bit 31: placed in the pool).
  std::uint32_t TypeWordGet() const { return m_AlgoType; }

 protected:
  ProgAPI* m_ProgAPI_p = nullptr;
  DEVPARMS* m_DevParms_p = nullptr;
  DEVPINS* m_DevPins_p = nullptr;
  std::uint32_t m_AlgoType = ALGO_TYPE_BASIC;  // ALGO_TYPE_E in bits 0-15
  PROG_API_TYPE_E m_APIType = PROG_API_BASIC;
  // Socket base, gang base (three times), compare value, compare mask: bus
  // addresses of the host's registers.
  std::uint32_t m_HostWords[kHostWords] = {};
};

class FlashAlg : public MoxAlgorithm {
 public:
  static constexpr const char* kFile = "include\\FlashAlg";

  FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors);

  void ProgApiPtrSet(ProgAPI* api) override;
  int PowerUp() override { return Refuse(28); }
  int PowerDown() override { return Refuse(34); }

  virtual int IDCheck() { return Refuse(40); }
  virtual int BlankCheck() { return Refuse(47); }
  virtual int Erase() { return Refuse(54); }
  virtual int Program() { return Refuse(61); }
  virtual int Protect() { return Refuse(68); }
  virtual int Verify() { return Refuse(75); }
  virtual DEVSECTORS* GetDevSectors();
  virtual std::uint32_t GetNumSectors();
  virtual int Read() { return Refuse(82); }
  virtual int Function1(void*, int) { return Refuse(115); }
  virtual int Function2(void*, int) { return Refuse(124); }
  virtual int Function3(void*, int) { return Refuse(133); }
  virtual int Op1(void*, int) { return Refuse(142); }
  virtual int Op2(void*, int) { return Refuse(151); }
  virtual int Op3(void*, int) { return Refuse(160); }
  virtual int EraseBlock(int) { return Refuse(90); }
  virtual int ProgramBlock(int) { return Refuse(98); }
  virtual int ProtectBlock(int) { return Refuse(106); }

 protected:
  // For derived kinds: the base construction with their own type.
  FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, ALGO_TYPE_E type,
           PROG_API_TYPE_E api_type);

  static int Refuse(std::uint16_t line) {
    LM_Phapi::ExceptionThrow(EXC_NOT_SUPPORTED, line, kFile, nullptr);
    return 0;
  }

  FlashProgAPI* m_FlashAPI_p = nullptr;
  std::uint32_t m_FlashReserved = 0;  // room the host's layout keeps; unused
  DEVSECTORS* m_DevSectors_p = nullptr;
};
