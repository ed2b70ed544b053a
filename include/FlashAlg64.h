// The paged and 64-bit mix-ins of the algorithm family and FlashAlg64, the
// flash base that joins them: its AlgImagePaging part, its FlashAlg part
// (the MoxAlgorithm part the host is handed) and its Alg64 part, in that
// order. Defaults refuse with exception 33 and return 0.
#pragma once

#include <cstdint>

#include "include/FlashAlg.h"

// Operations that take the host's description of an image range.
class AlgImagePaging {
 public:
  AlgImagePaging() = default;
  AlgImagePaging(const AlgImagePaging&) = delete;
  AlgImagePaging& operator=(const AlgImagePaging&) = delete;

  virtual ~AlgImagePaging() = default;
  virtual int Program(ImagePageInfo& info) = 0;
  virtual int Verify(ImagePageInfo& info) = 0;
  virtual int VerifySecProt() = 0;
  virtual int Read(ImagePageInfo& info) = 0;
  // Clears *out (when out is not null); true only for query 0.
  virtual bool IsSupported(ALG_SUPPORT_QUERY_E query, void** out) {
    if (out != nullptr) *out = nullptr;
    return query == ALG_QUERY_BASIC;
  }

 protected:
  std::uint32_t m_PagingWord = 0;
};

// The 64-bit device records.
class Alg64 {
 public:
  Alg64() = default;
  Alg64(DEVSECTORGROUPS* groups, DEVPARMS_64* parms64) : m_DevSectorGroups_p(groups), m_DevParms64_p(parms64) {}
  Alg64(const Alg64&) = delete;
  Alg64& operator=(const Alg64&) = delete;

  virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_DevSectorGroups_p; }
  virtual DEVPARMS_64* GetDevParms64() { return m_DevParms64_p; }
  virtual ~Alg64() = default;

 protected:
  DEVSECTORGROUPS* m_DevSectorGroups_p = nullptr;
  DEVPARMS_64* m_DevParms64_p = nullptr;
};

class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
 public:
  static constexpr const char* kFile = "include\\FlashAlg64";

  FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, DEVSECTORGROUPS* groups = nullptr,
             DEVPARMS_64* parms64 = nullptr, ALGO_TYPE_E type = ALGO_TYPE_FLASH,
             PROG_API_TYPE_E api_type = PROG_API_FLASH)
      : FlashAlg(parms, pins, sectors, type, api_type), Alg64(groups, parms64) {}
  ~FlashAlg64() override = default;

  // Both forms of the paged operations stay reachable: the host side's
  // no-argument form (FlashAlg's default) and the paged form.
  using FlashAlg::Program;
  using FlashAlg::Read;
  using FlashAlg::Verify;

  // Host side.
  int PowerUp() override { return Refuse(27); }
  int PowerDown() override { return Refuse(33); }
  int IDCheck() override { return Refuse(39); }
  int BlankCheck() override { return Refuse(46); }
  int Erase() override { return Refuse(53); }
  int Protect() override { return Refuse(67); }
  int Function1(void*, int) override { return Refuse(133); }
  int Function2(void*, int) override { return Refuse(142); }
  int Function3(void*, int) override { return Refuse(151); }
  int Op1(void*, int) override { return Refuse(160); }
  int Op2(void*, int) override { return Refuse(169); }
  int Op3(void*, int) override { return Refuse(178); }
  int EraseBlock(int) override { return Refuse(108); }
  int ProgramBlock(int) override { return Refuse(116); }
  int ProtectBlock(int) override { return Refuse(124); }

  // Paged side.
  int Program(ImagePageInfo&) override { return Refuse(60); }
  int Verify(ImagePageInfo&) override { return Refuse(74); }
  int VerifySecProt() override { return Refuse(90); }
  int Read(ImagePageInfo&) override { return Refuse(81); }
  virtual int ReadSecProt() { return Refuse(96); }

 protected:
  static int Refuse(std::uint16_t line) {
    LM_Phapi::ExceptionThrow(EXC_NOT_SUPPORTED, line, kFile, nullptr);
    return 0;
  }
};
