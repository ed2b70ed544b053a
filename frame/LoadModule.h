// The load module's entry, its configuration block and its identification
// block. Both blocks sit in sections of their own in the built binary; the
// host reads them, the module never does.
#pragma once

#include <cstddef>
#include <cstdint>

// The module's identity: the load module's name and its main process name.
#define NANDALG_LM_IDENTITY "NF4G08AB"
inline constexpr char kLmIdentity[] = NANDALG_LM_IDENTITY;
static_assert(sizeof(kLmIdentity) == 9, "the identity is eight characters");

inline constexpr std::size_t kLmConfigBytes = 4164;
inline constexpr std::size_t kLmConfigTextOffset = 68;
inline constexpr std::size_t kAlgIdentBytes = 1052;
inline constexpr std::size_t kAlgIdentTitleBytes = 40;

// Section names of the two blocks.
#define NANDALG_LM_CONFIG_SECTION ".oselm_config"
#define NANDALG_ALG_IDENT_SECTION ".alg_ident"

struct LmConfigImage {
  std::uint8_t bytes[kLmConfigBytes];
};
struct AlgIdentImage {
  std::uint8_t bytes[kAlgIdentBytes];
};

extern "C" {
// Load-module configuration: big-endian words and the key=value text.
extern LmConfigImage lm_config_block;
// Title and key=value lines for the host.
extern const AlgIdentImage alg_ident_block;
}

// The main process: LmAlgInit, and should it ever return, the process stops.
void lm_alg_main();
// Creates the algorithm, trades pointers with the host over signal 3 and
// serves signal 4 for ever.
[[noreturn]] void LmAlgInit();
