// Enumerations shared by the host, the algorithm frame, the device algorithm
// and the schemes.
#pragma once

#include <cstdint>

// Kind of algorithm object, in the low 16 bits of the type word.
enum ALGO_TYPE_E : std::uint32_t {
  ALGO_TYPE_BASIC = 1,
  ALGO_TYPE_FLASH = 2,
  ALGO_TYPE_3 = 3,
  ALGO_TYPE_4 = 4,
  ALGO_TYPE_NAND = 5,
  ALGO_TYPE_6 = 6,
  ALGO_TYPE_8 = 8,
  ALGO_TYPE_9 = 9,
};
// Bit 31 of the type word: the object lives in the services' buffer pool.
inline constexpr std::uint32_t ALGO_TYPE_POOL_MARK = 0x80000000u;

// Kind of host API an algorithm expects.
enum PROG_API_TYPE_E : std::uint32_t {
  PROG_API_BASIC = 1,
  PROG_API_FLASH = 2,
};

// Device operation, as the host's operation word and failure reports name it.
enum DEV_OP_E : std::uint32_t {
  BLANK_CHECK = 1,
  ERASE = 2,  // the simulated host's own value for an erase job
  PROGRAM = 3,
  VERIFY = 5,
  READ = 6,
  PROG_VERIFY = 10,  // verify after programming
  READ_VERIFY = 13,  // verify of the read range
  DEV_OP_NONE = 23,
};

// Queries of AlgImagePaging::IsSupported.
enum ALG_SUPPORT_QUERY_E : std::uint32_t {
  ALG_QUERY_BASIC = 0,
  ALG_QUERY_SUPERBOOST = 2,  // Dodur-Udiro streaming
};

// Oscillator frequency code (bits 16-23 of the frequency register).
enum OSC_FREQ_E : std::uint32_t {
  OSC_FREQ_DEFAULT = 0,
};

// Codes handed to the host with every fatal error.
enum EXC_CODE_E : std::uint32_t {
  EXC_POOL_EXHAUSTED = 31,
  EXC_ASSERT = 32,
  EXC_NOT_SUPPORTED = 33,
  EXC_BOARD_TYPE = 37,
  EXC_BAD_ARGUMENT = 39,
  EXC_BBM_RANGE = 40,
  EXC_IMAGE_SIZE = 41,
  EXC_BBM_SETUP = 545,
  EXC_CONFIG = 552,
  EXC_RUNTIME = 553,
};

// Results of the algorithm's operations.
enum ALG_RESULT_E : int {
  ALG_OK = 0,
  ALG_STOPPED = 1,
  ALG_ADDRESS_FAIL = 2,
  ALG_DEVICE_FAIL = 6,
  ALG_FAIL_STOP = 11,
};

// Programmer pin name (the host's numbering: ADX lines 160-191 and the
// adapter's pins).
using PIN_NAME_E = std::int32_t;

inline constexpr int MAX_SOCKET_NUM = 4;
