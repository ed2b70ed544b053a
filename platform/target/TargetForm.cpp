// Compiled with NANDALG_TARGET: the register handles and the headers the
// algorithm includes, in their target form (plain volatile accesses, no
// simulated bus), so that the two forms cannot drift apart. Built, never
// linked.
#ifndef NANDALG_TARGET
#error "this translation unit checks the target form of the headers"
#endif

#include "frame/LM_Phapi.h"
#include "include/AlgorithmTypes.h"
#include "include/ByteOrder.h"
#include "include/FlashAlg.h"
#include "include/FlashAlg64.h"
#include "include/FlashProgAPI.h"
#include "nand/StdNand.h"
#include "platform/hw/Cpu.h"
#include "platform/hw/Reg.h"
#include "platform/ose/ose.h"

namespace target_form {

// Every member of the handles, instantiated for both widths.
std::uint32_t Touch(hw::Reg16 r16, hw::Reg32 r32, hw::RamWindow32 w, std::uint32_t* words) {
  r16.Write(static_cast<std::uint16_t>(r16.Read() + 1));
  r16.Set(0x80);
  r16.Clear(0x80);
  r32.Write(r32.Read() + 1);
  r32.Set(0x80000000u);
  r32.Clear(0x80000000u);
  hw::UpperHalf(r32).Write(1);
  hw::LowerHalf(r32).Write(2);
  w.Write(0, w.Read(1));
  w.CopyIn(words, 4, 2);
  w.CopyOut(words, 4, 2);
  [[maybe_unused]] hw::IrqMaskGuard guard;
  std::uint8_t b[4];
  bo::StoreBE32(b, hw::ReadSpr638());
  return bo::LoadBE32(b) + hw::ClockMicros() + r16.Addr() + w.Base();
}

}  // namespace target_form
