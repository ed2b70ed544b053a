#include "frame/LoadModule.h"

#include <cstdint>

#include "frame/AlgIdent.inc"  // written by the build: compiler, date, signature
#include "frame/NandDevice.h"
#include "include/ByteOrder.h"
#include "include/FlashAlg.h"
#include "platform/ose/ose.h"

namespace {

constexpr char kConfigText[] =
    "OSE_LM_IDENTITY=" NANDALG_LM_IDENTITY "\n"
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
    "OSE_LM_POOL_SIZE=0x8000\n"
    "OSE_LM_SUPERVISOR_MODE=YES\n"
    "OSE_LM_MAIN_NAME=" NANDALG_LM_IDENTITY "\n"
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
    "OSE_LM_MAIN_PRIORITY=20\n";
constexpr std::uint32_t kConfigTextLength = sizeof(kConfigText) - 1;
static_assert(kConfigTextLength == 270);

constexpr char kConfigName[] = "OSE load module";
constexpr std::uint32_t kConfigMagic = 0x2BAD4ADA;
constexpr std::uint32_t kConfigTextArea = 0x1000;

consteval LmConfigImage MakeConfig() {
  LmConfigImage b{};
  bo::StoreBE32(b.bytes + 0, kConfigMagic);
  bo::StoreBE32(b.bytes + 4, kConfigTextArea);
  bo::StoreBE32(b.bytes + 8, kConfigTextLength);
  for (std::size_t i = 0; i + 1 < sizeof(kConfigName); ++i) {
    b.bytes[36 + i] = static_cast<std::uint8_t>(kConfigName[i]);
  }
  for (std::size_t i = 0; i < kConfigTextLength; ++i) {
    b.bytes[kLmConfigTextOffset + i] = static_cast<std::uint8_t>(kConfigText[i]);
  }
  return b;
}
static_assert(kLmConfigTextOffset + kConfigTextArea == kLmConfigBytes);

constexpr char kIdentTitle[] = "Quorvane Corporation Algorithm";
constexpr char kIdentLines[] =
    "OS=OSE 4.3.1\n"
    "Compiler=" ALG_IDENT_COMPILER "\n"
    "Builddate=" ALG_IDENT_BUILDDATE "\n"
    "Encryption=1\n"
    "Signature=" ALG_IDENT_SIGNATURE "\n";
static_assert(sizeof(kIdentTitle) - 1 <= kAlgIdentTitleBytes);
static_assert(sizeof(ALG_IDENT_SIGNATURE) - 1 == 58, "the signature is 58 hexadecimal digits");
static_assert(kAlgIdentTitleBytes + sizeof(kIdentLines) - 1 <= kAlgIdentBytes);

consteval AlgIdentImage MakeIdent() {
  AlgIdentImage b{};
  for (std::size_t i = 0; i + 1 < sizeof(kIdentTitle); ++i) b.bytes[i] = static_cast<std::uint8_t>(kIdentTitle[i]);
  for (std::size_t i = 0; i + 1 < sizeof(kIdentLines); ++i) {
    b.bytes[kAlgIdentTitleBytes + i] = static_cast<std::uint8_t>(kIdentLines[i]);
  }
  return b;
}

}  // namespace

// Kept by the compiler and, where the toolchain can mark it, by a linker
// that drops unreferenced sections.
#if defined(__has_attribute) && __has_attribute(retain)
#define NANDALG_KEEP used, retain
#else
#define NANDALG_KEEP used
#endif

extern "C" {
__attribute__((section(NANDALG_LM_CONFIG_SECTION), NANDALG_KEEP)) constinit LmConfigImage lm_config_block =
    MakeConfig();
__attribute__((section(NANDALG_ALG_IDENT_SECTION), NANDALG_KEEP)) constinit const AlgIdentImage alg_ident_block =
    MakeIdent();
}

namespace {
// Start-up code: the block's own address at offset 20 (its low 32 bits:
// this build has no 32-bit relocation).
const bool s_config_located = [] {
  bo::StoreBE32(lm_config_block.bytes + 20,
                static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&lm_config_block)));
  return true;
}();
}  // namespace

void LmAlgInit() {
  static const SIGSELECT kApiPtrOnly[] = {1, kSigApiPtr};
  static const SIGSELECT kAny[] = {0};

  MoxAlgorithm* alg = AlgoCreate();
  if (alg == nullptr) {
    dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
  } else {
    SIGNAL* in = receive(kApiPtrOnly);
    dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
    alg->ProgApiPtrSet(in->startup_in.api);
    SIGNAL* out = alloc(sizeof(StartupSignalOut), kSigApiPtr);
    out->startup_out.alg = alg;
    send(&out, sender(&in));
    dbgprintf("LmAlgInit():  Sent ptr to MoxAlgorithm.\n");
    free_buf(&in);
  }

  for (;;) {
    SIGNAL* sig = receive(kAny);
    if (sig->sig_no == kSigDestruct) {
      if (alg != nullptr) {
        MoxAlgorithm::AlgorithmDestruct(alg);
        alg = nullptr;
      }
      SIGNAL* done = alloc(sizeof(SIGSELECT), kSigDestruct);
      send(&done, sender(&sig));
    } else {
      dbgprintf("LmAlgInit(): Received unknown signal\n");
    }
    free_buf(&sig);
  }
}

void lm_alg_main() {
  LmAlgInit();
  stop(current_process());
}
