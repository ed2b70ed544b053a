// The programmer services against the simulated host and the plain register
// file. Every case runs in a process of its own, so each starts with fresh
// services (nothing registered, empty pool).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "sim/AddressMap.h"
#include "platform/hw/Cpu.h"
#include "support/HostFixture.h"

namespace {

using sim::BoardPreset;
using sim::PlainRegistersConfig;
namespace addr = sim::addr;

constexpr const char* kFile = "..\\LM_Phapi";

struct Raised {
  bool raised = false;
  HostError error;
};

class Services : public testsupport::HostFixture {
 protected:
  explicit Services(const PlainRegistersConfig& config = {}) : HostFixture(config) {}

  void Register() { LM_Phapi::LMRegisterAPI(&host()); }

  // Runs fn and tells whether a raise ended it.
  static Raised Run(const std::function<void()>& fn) {
    Raised r;
    try {
      fn();
    } catch (const HostError& e) {
      r.raised = true;
      r.error = e;
    }
    return r;
  }
  static void ExpectRaise(const Raised& r, std::uint32_t code, std::uint16_t line,
                          const char* message) {
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, code);
    EXPECT_EQ(r.error.line, line);
    EXPECT_STREQ(r.error.file, kFile);
    EXPECT_STREQ(r.error.message, message);
  }
  std::uint32_t Peek(hw::BusAddr a) { return regs().Peek(a); }
  void Poke(hw::BusAddr a, std::uint32_t v) { regs().Poke(a, v); }
};

// ------------------------------------------------------------ board detection

struct BoardCase {
  const char* name;
  BoardPreset board;
  int wait_states;
  int type;
};
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

class BoardDetection : public Services, public ::testing::WithParamInterface<BoardCase> {
 protected:
  static PlainRegistersConfig Config() {
    PlainRegistersConfig c;
    c.board = GetParam().board;
    c.wait_states = GetParam().wait_states;
    return c;
  }
  BoardDetection() : Services(Config()) {}
};

TEST_P(BoardDetection, FindsTheFpgaBankAndItsWaitStates) {
  const BoardCase& c = GetParam();
  Register();
  EXPECT_TRUE(LM_Phapi::m_initialized);
  EXPECT_EQ(theLM_Phapi.BoardTypeGet(), c.type);
  // The saved wait states come back with -1 after another value was set.
  theLM_Phapi.SetFPGAAccessWS(c.wait_states == 9 ? 2 : 9);
  theLM_Phapi.SetFPGAAccessWS(-1);
  const hw::BusAddr opt = c.type == 1 ? addr::kOR3 : addr::kOR0;
  EXPECT_EQ(Peek(opt), 0xFF800000u | (static_cast<std::uint32_t>(c.wait_states) << 4));
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardDetection,
    ::testing::Values(BoardCase{"Type1Ws3", BoardPreset::kType1, 3, 1},
                      BoardCase{"Type1Ws15", BoardPreset::kType1, 15, 1},
                      BoardCase{"Type2Ws5", BoardPreset::kType2, 5, 2},
                      BoardCase{"Type2Ws0", BoardPreset::kType2, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

class UnknownBoard : public Services {
 protected:
  static PlainRegistersConfig Config() {
    PlainRegistersConfig c;
    c.board = BoardPreset::kUnknown;
    return c;
  }
  UnknownBoard() : Services(Config()) {}
};

TEST_F(UnknownBoard, RaisesThirtySevenAtRegistration) {
  auto call = host().Call(PROGRAM, [&] {
    Register();
    return 0;
  });
  Raised r{call.exception, call.error};
  ExpectRaise(r, 37, 240, "unable to determine Controller Board type");
  EXPECT_FALSE(LM_Phapi::m_initialized);
  ASSERT_EQ(host().JobRecord().size(), 1u);
  EXPECT_EQ(host().JobRecord()[0],
            "Error 37 at ..\\LM_Phapi line 240: unable to determine Controller Board type");
}

TEST_F(UnknownBoard, WaitStatesWithoutABoardChangeNothing) {
  // No host: the services cannot initialise, the board stays unknown and
  // the raise goes to the debug channel.
  const std::uint32_t or0 = Peek(addr::kOR0), or3 = Peek(addr::kOR3);
  theLM_Phapi.SetFPGAAccessWS(4);
  EXPECT_EQ(DebugText(), "Error at ..\\LM_Phapi line 291: unknown Controller Board type\n");
  EXPECT_EQ(Peek(addr::kOR0), or0);
  EXPECT_EQ(Peek(addr::kOR3), or3);
}

TEST_F(Services, InternalMapBaseIsMaskedFromTheSpecialRegister) {
  // The low bits of the register are not part of the base.
  hw::SetSpr638(0xFA20FFFF);
  Register();
  EXPECT_EQ(theLM_Phapi.BoardTypeGet(), 1);
}

// ------------------------------------------------------------ wait states

struct WsCase {
  int ws;
  bool accepted;
  std::uint32_t or3_after;  // option register of chip select 3 afterwards
};

TEST_F(Services, SetFpgaAccessWaitStates) {
  Register();
  const WsCase cases[] = {
      {0, true, 0xFF800000}, {15, true, 0xFF8000F0}, {7, true, 0xFF800070},
      {16, false, 0xFF800070}, {-2, false, 0xFF800070}, {100, false, 0xFF800070},
      {-1, true, 0xFF800030},  // the value found at initialisation
  };
  for (const WsCase& c : cases) {
    SCOPED_TRACE(c.ws);
    Raised r = Run([&] { theLM_Phapi.SetFPGAAccessWS(c.ws); });
    if (c.accepted) {
      EXPECT_FALSE(r.raised);
    } else {
      ExpectRaise(r, 39, 298, "");
    }
    EXPECT_EQ(Peek(addr::kOR3), c.or3_after);
  }
}

TEST_F(Services, WaitStatesKeepTheOtherOptionBits) {
  Register();
  Poke(addr::kOR3, 0xFF800F0F | 0x30);
  theLM_Phapi.SetFPGAAccessWS(10);
  EXPECT_EQ(Peek(addr::kOR3), 0xFF800FAFu);
}

class PatchBitBoard : public Services {
 protected:
  static PlainRegistersConfig Config() {
    PlainRegistersConfig c;
    c.or3_patch_bit = true;
    return c;
  }
  PatchBitBoard() : Services(Config()) {}
};

TEST_F(PatchBitBoard, ClearsThePatchBitAndSaysSo) {
  Register();
  ClearDebug();
  theLM_Phapi.SetFPGAAccessWS(5);
  EXPECT_EQ(Peek(addr::kOR3), 0xFF800050u);
  EXPECT_EQ(DebugText(), "LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
}

class Type2Board : public Services {
 protected:
  static PlainRegistersConfig Config() {
    PlainRegistersConfig c;
    c.board = BoardPreset::kType2;
    c.wait_states = 6;
    return c;
  }
  Type2Board() : Services(Config()) {}
};

TEST_F(Type2Board, WaitStatesGoToChipSelectZero) {
  Register();
  theLM_Phapi.SetFPGAAccessWS(2);
  EXPECT_EQ(Peek(addr::kOR0), 0xFF800020u);
  EXPECT_EQ(Peek(addr::kOR3), 0u);
}

// ------------------------------------------------------------ socket masks and modes

TEST_F(Services, SocketMaskIsTheDutMaskReversed) {
  Register();
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {0x1, 0x8}, {0x2, 0x4}, {0x4, 0x2}, {0x8, 0x1}, {0x3, 0xC},
      {0x5, 0xA}, {0x6, 0x6}, {0xF, 0xF}, {0x0, 0x0}, {0xE, 0x7},
  };
  for (auto [duts, sockets] : cases) {
    SCOPED_TRACE(duts);
    Poke(addr::kDutStatus, 0x0B55u | static_cast<std::uint32_t>(duts << 12));
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), duts);
    EXPECT_EQ(theLM_Phapi.ActiveSocketMaskGet(), sockets);
    EXPECT_EQ(ActiveSocketMaskGet(), sockets);
    EXPECT_EQ(ActiveDUTMaskGet(), duts);
  }
}

TEST_F(Services, SingleSocketMode) {
  Register();
  struct Case {
    std::uint16_t n;
    std::uint32_t status_after;  // from 0xF3A5: other bits kept
    std::uint16_t read_dut;
    std::uint16_t read_socket;
  };
  const Case cases[] = {
      {0, 0x00A5, 1, 4},  // no DUT: read DUT bits 0 read as DUT 1
      {1, 0x10A5, 1, 4},
      {2, 0x21A5, 2, 3},
      {3, 0x42A5, 3, 2},
      {4, 0x83A5, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Poke(addr::kDutStatus, 0xF3A5);
    Poke(addr::kSktMode, 0x0080);
    theLM_Phapi.SetSingleSktMode(c.n);
    EXPECT_EQ(Peek(addr::kDutStatus), c.status_after);
    EXPECT_EQ(Peek(addr::kSktMode), 0x0280u);
    std::uint16_t dut = 0, socket = 0;
    EXPECT_TRUE(theLM_Phapi.ActiveReadDUTGet(dut));
    EXPECT_TRUE(theLM_Phapi.ActiveReadSocketGet(socket));
    EXPECT_EQ(dut, c.read_dut);
    EXPECT_EQ(socket, c.read_socket);
  }
}

TEST_F(Services, SingleSocketModeRefusesAFifthSocket) {
  Register();
  Poke(addr::kDutStatus, 0xF000);
  Raised r = Run([&] { theLM_Phapi.SetSingleSktMode(5); });
  ExpectRaise(r, 39, 402, "");
  EXPECT_EQ(Peek(addr::kSktMode) & 0x200, 0u);
}

TEST_F(Services, GangMode) {
  Register();
  for (std::uint16_t mask = 0; mask < 16; ++mask) {
    SCOPED_TRACE(mask);
    Poke(addr::kDutStatus, 0x5BCD);
    Poke(addr::kSktMode, 0x1280);
    theLM_Phapi.SetGangSktMode(mask);
    EXPECT_EQ(Peek(addr::kDutStatus), 0x0BCDu | (static_cast<std::uint32_t>(mask) << 12));
    EXPECT_EQ(Peek(addr::kSktMode), 0x1080u);
    std::uint16_t dut = 0;
    EXPECT_FALSE(theLM_Phapi.ActiveReadDUTGet(dut));
  }
  Poke(addr::kDutStatus, 0x5BCD);
  Raised r = Run([&] { theLM_Phapi.SetGangSktMode(16); });
  ExpectRaise(r, 39, 438, "");
  EXPECT_EQ(Peek(addr::kDutStatus), 0x5BCDu);
}

TEST_F(Services, ByteSwapAndAddressShift) {
  Register();
  struct Case {
    bool swap;
    bool on;
    bool shift;  // NAND mode bit 0x2 afterwards
  };
  const Case cases[] = {{false, false, true}, {false, true, false},
                        {true, true, true}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.swap << c.on);
    Poke(addr::kDutStatus, 0xF000);
    Poke(addr::kNandMode, c.shift ? 0x0410 : 0x0412);
    theLM_Phapi.EnableHWByteSwap(c.swap);
    EXPECT_EQ(Peek(addr::kDutStatus), c.swap ? 0xF800u : 0xF000u);
    theLM_Phapi.EnableAddressShift(c.on);
    EXPECT_EQ(Peek(addr::kNandMode), c.shift ? 0x0412u : 0x0410u);
  }
}

TEST_F(Services, ThirtyTwoBitAddressShift) {
  Register();
  const std::pair<int, std::uint32_t> cases[] = {
      {0, 0x8012}, {1, 0x8410}, {2, 0x8010}, {-1, 0x8010}};
  for (auto [mode, after] : cases) {
    SCOPED_TRACE(mode);
    Poke(addr::kNandMode, 0x8412);
    theLM_Phapi.Set32BitAddressShift(mode);
    EXPECT_EQ(Peek(addr::kNandMode), after);
  }
}

TEST_F(Services, SingleBitSwitches) {
  Register();
  struct Case {
    const char* name;
    std::function<void(bool)> set;
    hw::BusAddr reg;
    std::uint32_t bit;
  };
  const Case cases[] = {
      {"legacy", [](bool on) { theLM_Phapi.SetNandLegacyMode(on); }, addr::kNandMode, 0x10},
      {"gang ws", [](bool on) { theLM_Phapi.SetGNGWSBit(on); }, addr::kSktMode, 0x80},
      {"scope", [](bool on) { theLM_Phapi.ScopePinSet(on); }, addr::kScopePin, 0x80},
      {"scope (C)", [](bool on) { ScopePinSet(on); }, addr::kScopePin, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Poke(c.reg, 0x5A0F);
    c.set(true);
    EXPECT_EQ(Peek(c.reg), 0x5A0Fu | c.bit);
    c.set(false);
    EXPECT_EQ(Peek(c.reg), 0x5A0Fu & ~c.bit);
  }
}

TEST_F(Services, Oscillator) {
  Register();
  Poke(addr::kOscCtrl, 0x80001234);
  Poke(addr::kOscFreq, 0xAB00CDEF);
  Poke(addr::kSktMode, 0x0200);
  theLM_Phapi.OSC_Control_A31(true, static_cast<OSC_FREQ_E>(0x5A));
  EXPECT_EQ(Peek(addr::kOscCtrl), 0x00001234u);
  EXPECT_EQ(Peek(addr::kOscFreq), 0xAB5ACDEFu);
  EXPECT_EQ(Peek(addr::kSktMode), 0x1200u);
  theLM_Phapi.OSC_Control_A31(false, OSC_FREQ_DEFAULT);
  EXPECT_EQ(Peek(addr::kOscCtrl), 0x80001234u);
  EXPECT_EQ(Peek(addr::kOscFreq), 0xAB5ACDEFu);
  EXPECT_EQ(Peek(addr::kSktMode), 0x0200u);
}

class Fpga1234 : public Services {
 protected:
  static PlainRegistersConfig Config() {
    PlainRegistersConfig c;
    c.fpga_version = 0x1234;
    c.fpga_revision = 7;
    return c;
  }
  Fpga1234() : Services(Config()) {}
};

TEST_F(Fpga1234, VersionIsTheLowHalfOfTheRegister) {
  Register();
  EXPECT_EQ(theLM_Phapi.FPGAVerGet(), 0x1234);
}

TEST_F(Services, SocketAddressesComeFromTheHost) {
  Register();
  EXPECT_EQ(theLM_Phapi.SingleSktBaseAddrGet(), host().SingleSktBaseAddrGet());
  EXPECT_EQ(theLM_Phapi.GangSktBaseAddrGet(), host().GangSktBaseAddrGet());
  EXPECT_EQ(SingleSktBaseAddrGet(), host().SingleSktBaseAddrGet());
  EXPECT_EQ(GangSktBaseAddrGet(), host().GangSktBaseAddrGet());
}

// A host that notes the registers asked for, in order.
class NotingHost : public sim::SimHost {
 public:
  using SimHost::SimHost;
  std::vector<int> ids;
  hw::BusAddr HWRegGet(int id) override {
    ids.push_back(id);
    return SimHost::HWRegGet(id);
  }
};

TEST(ServicesInit, AsksForTheRegistersInOrderAndOnlyOnce) {
  testsupport::HostRig rig;
  NotingHost host(rig.regs);
  LM_Phapi::LMRegisterAPI(&host);
  EXPECT_EQ(host.ids, (std::vector<int>{6, 5, 26, 12, 8, 21}));
  // A later registration only replaces the pointer.
  NotingHost second(rig.regs);
  LM_Phapi::LMRegisterAPI(&second);
  LM_Phapi::LMRegisterAPI(nullptr);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &second);
  EXPECT_TRUE(second.ids.empty());
  testsupport::HostRig::CheckNoViolations();
}

TEST_F(Services, WrappersInitialiseTheServicesFirst) {
  // A host known but the services not yet initialised.
  LM_Phapi::m_flashapi_p = &host();
  Poke(addr::kDutStatus, 0x1000);
  EXPECT_EQ(ActiveSocketMaskGet(), 0x8);
  EXPECT_TRUE(LM_Phapi::m_initialized);
  host().StopAtPoll(2);
  EXPECT_EQ(SysEvtChk(), 0);
  EXPECT_NE(SysEvtChk(), 0);
}

TEST_F(Services, SchemeRegistrationOnlyStoresThePointer) {
  auto* scheme = reinterpret_cast<BadBlockMgr*>(static_cast<std::uintptr_t>(0x1000));
  LM_Phapi::RegisterAPI(scheme);
  EXPECT_EQ(LM_Phapi::m_BBMgr_p, scheme);
  EXPECT_FALSE(LM_Phapi::m_initialized);
}

// ------------------------------------------------------------ fail table

TEST_F(Services, FailTable) {
  Register();
  for (int d = 0; d < 4; ++d) {
    DEV_OP_E op = PROGRAM;
    std::uint64_t a = 1;
    theLM_Phapi.SocketFailStatusGet(d, op, a);
    EXPECT_EQ(op, DEV_OP_NONE);
    EXPECT_EQ(a, 0u);
  }
  theLM_Phapi.SocketFailStatusSet(PROGRAM, 0x05, 0x123456789ull);
  theLM_Phapi.SocketFailStatusSet(VERIFY, 0xF4, 0x00007003ull);  // bits 4-7 name no DUT
  const std::pair<DEV_OP_E, std::uint64_t> want[] = {
      {PROGRAM, 0x123456789ull}, {DEV_OP_NONE, 0}, {VERIFY, 0x7003}, {DEV_OP_NONE, 0}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    DEV_OP_E op{};
    std::uint64_t a = 0;
    theLM_Phapi.SocketFailStatusGet(d, op, a);
    EXPECT_EQ(op, want[d].first);
    EXPECT_EQ(a, want[d].second);
  }
  theLM_Phapi.SocketFailStatusClear();
  for (int d = 0; d < 4; ++d) {
    DEV_OP_E op{};
    std::uint64_t a = 9;
    theLM_Phapi.SocketFailStatusGet(d, op, a);
    EXPECT_EQ(op, DEV_OP_NONE);
    EXPECT_EQ(a, 0u);
  }
}

TEST_F(Services, FailTableAssertsOnABadDut) {
  Register();
  struct Case {
    int dut;
    std::uint16_t line;
    const char* message;
  };
  const Case cases[] = {{-1, 880, "assert failed: nDUT>=0"},
                        {-100, 880, "assert failed: nDUT>=0"},
                        {4, 881, "assert failed: nDUT<MAX_SOCKET_NUM"},
                        {1000, 881, "assert failed: nDUT<MAX_SOCKET_NUM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dut);
    DEV_OP_E op = READ;
    std::uint64_t a = 77;
    Raised r = Run([&] { theLM_Phapi.SocketFailStatusGet(c.dut, op, a); });
    ExpectRaise(r, 32, c.line, c.message);
    EXPECT_EQ(op, READ);
    EXPECT_EQ(a, 77u);
  }
}

TEST_F(Services, FailTableWithoutAHostLeavesTheOutputs) {
  DEV_OP_E op = READ;
  std::uint64_t a = 77;
  theLM_Phapi.SocketFailStatusGet(4, op, a);
  EXPECT_EQ(op, READ);
  EXPECT_EQ(a, 77u);
  EXPECT_EQ(DebugText(), "Error at ..\\LM_Phapi line 881: assert failed: nDUT<MAX_SOCKET_NUM\n");
}

// ------------------------------------------------------------ pool

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::uint32_t kPool = 14336;

TEST_F(Services, PoolHoldsFourteenBlocks) {
  Register();
  std::vector<void*> blocks;
  for (int i = 0; i < 14; ++i) {
    void* p = LM_Phapi::AlignedBufGet(8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kAlign, 0u);
    blocks.push_back(p);
  }
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 14);
  Raised r = Run([&] { LM_Phapi::AlignedBufGet(8); });
  ExpectRaise(r, 31, 136, "too many elements allocated");
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 14);
}

TEST_F(Services, PoolRoundsEachBlockToTheAlignment) {
  Register();
  struct Case {
    std::uint32_t size;
    std::size_t takes;
  };
  const Case cases[] = {{0, kAlign}, {1, kAlign}, {5, kAlign}, {kAlign, kAlign},
                        {kAlign + 1, 2 * kAlign}, {440, (440 + kAlign - 1) / kAlign * kAlign}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto* a = static_cast<unsigned char*>(LM_Phapi::AlignedBufGet(c.size));
    auto* b = static_cast<unsigned char*>(LM_Phapi::AlignedBufGet(1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(b - a), c.takes);
    LM_Phapi::AlignedBufFree(b);
    LM_Phapi::AlignedBufFree(a);
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  }
}

TEST_F(Services, PoolExactFitAndOneByteOver) {
  Register();
  // A first block that ends exactly at the pool's end.
  void* whole = LM_Phapi::AlignedBufGet(kPool);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(LM_Phapi::PoolBytesUsed(), kPool);
  Raised r = Run([&] { LM_Phapi::AlignedBufGet(1); });
  ExpectRaise(r, 31, 153, "unable to alloc 1 bytes");
  LM_Phapi::AlignedBufFree(whole);

  // The same with a block below it.
  void* low = LM_Phapi::AlignedBufGet(100);
  const std::uint32_t rest = kPool - static_cast<std::uint32_t>(LM_Phapi::PoolBytesUsed());
  void* top = LM_Phapi::AlignedBufGet(rest);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(top) + rest, static_cast<unsigned char*>(whole) + kPool);
  LM_Phapi::AlignedBufFree(top);
  r = Run([&] { LM_Phapi::AlignedBufGet(rest + 1); });
  ExpectRaise(r, 31, 153, ("unable to alloc " + std::to_string(rest + 1) + " bytes").c_str());
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 1);
  LM_Phapi::AlignedBufFree(low);

  r = Run([&] { LM_Phapi::AlignedBufGet(kPool + 1); });
  ExpectRaise(r, 31, 153, "unable to alloc 14337 bytes");
  r = Run([&] { LM_Phapi::AlignedBufGet(0xFFFFFFFFu); });
  ExpectRaise(r, 31, 153, "unable to alloc 4294967295 bytes");
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
}

TEST_F(Services, PoolOutOfOrderFreeNeverReleasesALiveBlock) {
  Register();
  auto* a = static_cast<unsigned char*>(LM_Phapi::AlignedBufGet(64));
  auto* b = static_cast<unsigned char*>(LM_Phapi::AlignedBufGet(64));
  auto* c = static_cast<unsigned char*>(LM_Phapi::AlignedBufGet(64));
  std::memset(a, 0x11, 64);
  std::memset(c, 0x33, 64);

  LM_Phapi::AlignedBufFree(b);  // older than c: only marked
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 3);
  auto* d = static_cast<unsigned char*>(LM_Phapi::AlignedBufGet(64));
  EXPECT_GE(d, c + 64);  // not inside c, not in b's place under c
  std::memset(d, 0x44, 64);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(c[i], 0x33);

  LM_Phapi::AlignedBufFree(c);  // still under d
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 4);
  LM_Phapi::AlignedBufFree(d);  // d, then c and b below it
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 1);
  auto* e = static_cast<unsigned char*>(LM_Phapi::AlignedBufGet(64));
  EXPECT_EQ(e, b);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(a[i], 0x11);

  // Reverse order frees release at once.
  LM_Phapi::AlignedBufFree(e);
  LM_Phapi::AlignedBufFree(a);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  EXPECT_EQ(LM_Phapi::AlignedBufGet(8), a);
}

TEST_F(Services, PoolFreeOfAnUnknownBlockChangesNothing) {
  Register();
  void* a = LM_Phapi::AlignedBufGet(32);
  void* b = LM_Phapi::AlignedBufGet(32);
  int outside = 0;
  LM_Phapi::AlignedBufFree(&outside);
  LM_Phapi::AlignedBufFree(static_cast<unsigned char*>(b) + 1);
  LM_Phapi::AlignedBufFree(nullptr);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 2);
  LM_Phapi::AlignedBufFree(a);
  LM_Phapi::AlignedBufFree(a);  // twice
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 2);
  LM_Phapi::AlignedBufFree(b);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  LM_Phapi::AlignedBufFree(b);  // nothing live: no underflow
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  EXPECT_NE(DebugText().find("is not a live pool block"), std::string::npos);
}

TEST_F(Services, PoolWithoutAHostAnswersNull) {
  for (int i = 0; i < 14; ++i) ASSERT_NE(LM_Phapi::AlignedBufGet(1), nullptr);
  EXPECT_EQ(LM_Phapi::AlignedBufGet(1), nullptr);
  EXPECT_EQ(DebugText(), "Error at ..\\LM_Phapi line 136: too many elements allocated\n");
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 14);
}

TEST_F(Services, PoolTooLargeWithoutAHostAnswersNull) {
  EXPECT_EQ(LM_Phapi::AlignedBufGet(kPool + 1), nullptr);
  EXPECT_EQ(DebugText(), "Error at ..\\LM_Phapi line 153: unable to alloc 14337 bytes\n");
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
}

// ------------------------------------------------------------ event log

TEST_F(Services, EventLogSplitsIntoLinesOfAtMost85) {
  Register();
  std::string long200;
  for (int i = 0; i < 200; ++i) long200 += static_cast<char>('a' + i % 26);
  const std::string s85(85, 'q');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF CR LF between", "abc\r\n\r\ndef", {"abc", "def"}},
      {"200 characters", long200, {long200.substr(0, 85), long200.substr(85, 85), long200.substr(170)}},
      {"only line ends", "\r\n\n\r\r\n", {}},
      {"empty", "", {}},
      {"line feeds", "one\ntwo\n", {"one", "two"}},
      {"carriage returns", "one\rtwo\r", {"one", "two"}},
      {"leading line ends", "\n\nx", {"x"}},
      {"exactly 85", s85, {s85}},
      {"86", s85 + "r", {s85, "r"}},
      {"85 then a line feed", s85 + "\nz", {s85, "z"}},
      // A carriage return before the first line feed stays in its line.
      {"CR inside an LF line", "ab\rcd\nef", {"ab\rcd", "ef"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host().ClearEventLog();
    LM_Phapi::Post2EvtLog(c.text.c_str());
    EXPECT_EQ(host().EventLog(), c.lines);
  }
}

TEST_F(Services, EventLogInitialisesTheServices) {
  LM_Phapi::m_flashapi_p = &host();
  LM_Phapi::Post2EvtLog("hello");
  EXPECT_TRUE(LM_Phapi::m_initialized);
  EXPECT_EQ(host().EventLog(), std::vector<std::string>{"hello"});
}

TEST_F(Services, EventLogWithoutAHostGoesToTheDebugChannel) {
  LM_Phapi::Post2EvtLog("one\r\ntwo");
  EXPECT_EQ(DebugText(), "one\ntwo\n");
}

// ------------------------------------------------------------ exceptions

TEST_F(Services, ExceptionReachesTheHostsCallSite) {
  Register();
  bool after = false;
  auto r = host().Call(PROGRAM, [&] {
    LM_Phapi::ExceptionThrow(552, 1234, "..\\stdnand.cpp", "configuration %s broken");
    after = true;
    return 0;
  });
  EXPECT_FALSE(after);
  ASSERT_TRUE(r.exception);
  EXPECT_EQ(r.error.code, 552u);
  EXPECT_EQ(r.error.line, 1234);
  EXPECT_STREQ(r.error.file, "..\\stdnand.cpp");
  EXPECT_STREQ(r.error.message, "configuration %s broken");
  EXPECT_EQ(host().JobRecord().back(),
            "Error 552 at ..\\stdnand.cpp line 1234: configuration %s broken");
  EXPECT_EQ(host().FailedMask(), 0x0F);
  EXPECT_TRUE(DebugText().find("Error at") == std::string::npos);

  r = host().Call(PROGRAM, [&] {
    ExcErrorMsg(32, 77, "..\\BadBlockMgr", nullptr);
    after = true;
    return 0;
  });
  EXPECT_FALSE(after);
  ASSERT_TRUE(r.exception);
  EXPECT_EQ(r.error.code, 32u);
  EXPECT_EQ(r.error.line, 77);
  EXPECT_STREQ(r.error.file, "..\\BadBlockMgr");
  EXPECT_STREQ(r.error.message, "");
}

TEST_F(Services, ExceptionWithoutAHostGoesToTheDebugChannel) {
  LM_Phapi::ExceptionThrow(553, 42, "..\\LM_Phapi", "Missing parameter: %d");
  LM_Phapi::ExceptionThrow(40, 7, "NANDAPI", nullptr);
  ExcErrorMsg(32, 8, "..\\BBMgr_Skip", "assert failed: x");
  EXPECT_EQ(DebugText(),
            "Error at ..\\LM_Phapi line 42: Missing parameter: %d\n"
            "Error at NANDAPI line 7\n"
            "Error at ..\\BBMgr_Skip line 8: assert failed: x\n");
}

// ------------------------------------------------------------ vek_printf, debug setting

TEST_F(Services, TracesGoToTheDebugChannelByDefault) {
  Register();
  EXPECT_FALSE(LM_Phapi::DebugToEvtLog());
  EXPECT_EQ(vek_printf("block %d of %s\n", 12, "x"), 14);
  EXPECT_EQ(DebugText(), "block 12 of x\n");
  EXPECT_TRUE(host().EventLog().empty());
}

TEST_F(Services, TracesGoToTheEventLogWhenTheSettingIsOn) {
  struct Case {
    const char* value;  // null: setting absent
    bool to_log;
  };
  const Case cases[] = {{nullptr, false}, {"0", false}, {"on", false}, {"1", true}, {"0x10", true}};
  Register();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(absent)");
    host().ClearSettings();
    if (c.value) host().SetSetting("Debug Messages in Eventlog", c.value);
    host().ClearEventLog();
    ClearDebug();
    theLM_Phapi.Initialize();
    EXPECT_EQ(LM_Phapi::DebugToEvtLog(), c.to_log);
    vek_printf("trace %u\n", 5u);
    if (c.to_log) {
      EXPECT_EQ(host().EventLog(), std::vector<std::string>{"trace 5"});
      EXPECT_EQ(DebugText(), "");
    } else {
      EXPECT_TRUE(host().EventLog().empty());
      EXPECT_EQ(DebugText(), "trace 5\n");
    }
  }
}

TEST_F(Services, TracesAreCutAt999Characters) {
  const std::string big(1500, 'z');
  EXPECT_EQ(vek_printf("%s", big.c_str()), 999);
  EXPECT_EQ(DebugText(), std::string(999, 'z'));
}

// ------------------------------------------------------------ clock

std::vector<std::uint32_t> g_readings;
std::size_t g_next = 0;
std::uint32_t FakeClock() { return g_readings.at(g_next++); }

TEST(ServicesClock, MillisecondsAcrossAWrap) {
  struct Step {
    std::uint32_t micros;
    std::uint32_t ms;
  };
  const Step steps[] = {
      {0, 0},
      {1999, 1},
      {0xFFFFFC17u, 4294966},          // 4294966295 us
      {500, 4294967},                  // wrapped: 0 + 4294967
      {2000000, 4294967 + 2000},
      {2000000, 4294967 + 2000},       // equal reading: no wrap
      {100, 2 * 4294967},              // second wrap
      {0xFFFFFFFFu, 2 * 4294967 + 4294967},
  };
  for (const Step& s : steps) g_readings.push_back(s.micros);
  hw::SetClockSource(&FakeClock);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.micros);
    EXPECT_EQ(LM_Phapi::ClockMS(), s.ms);
  }
  hw::SetClockSource(nullptr);
}

// ------------------------------------------------------------ init callbacks

std::vector<int> g_calls;
template <int N>
void Callback() {
  g_calls.push_back(N);
}

TEST_F(Services, InitCallbacksRunInOrderAndTheEleventhIsDropped) {
  void (*const cbs[])() = {Callback<0>, Callback<1>, Callback<2>, Callback<3>,
                           Callback<4>, Callback<5>, Callback<6>, Callback<7>,
                           Callback<8>, Callback<9>, Callback<10>};
  for (auto cb : cbs) LM_Phapi::InitCallbackSet(cb);
  EXPECT_EQ(DebugText(), "LM_Phapi::InitCallbackSet: Max exceeded\n");
  ClearDebug();
  EXPECT_TRUE(g_calls.empty());
  Register();
  EXPECT_EQ(g_calls, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  std::string want;
  for (int i = 0; i < 10; ++i) want += "LM_Phapi: InitializeCallBack_" + std::to_string(i) + "\n";
  EXPECT_EQ(DebugText(), want);
}

// ------------------------------------------------------------ allocation bookkeeping

TEST_F(Services, MallocBookkeeping) {
  int a = 0, b = 0, c = 0;
  const std::string long_name(150, 'f');
  AddMallocInfo(&a, 10, "one.cpp");
  AddMallocInfo(&b, 20, long_name.c_str());
  AddMallocInfo(&c, 30, "three.cpp");
  AddMallocInfo(&a, 40, "again.cpp");
  RemoveMallocInfo(&a);  // the first record of &a only
  int unknown = 0;
  RemoveMallocInfo(&unknown);
  DumpMallocInfo();
  auto line = [](const void* p, const std::string& file, int n) {
    char buf[300];
    std::snprintf(buf, sizeof buf, "MALLOC: p=0x%llX, %s line %d\n",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)), file.c_str(),
                  n);
    return std::string(buf);
  };
  EXPECT_EQ(DebugText(), "DumpMallocInfo:\n" + line(&b, std::string(100, 'f'), 20) +
                             line(&c, "three.cpp", 30) + line(&a, "again.cpp", 40));
}

}  // namespace
