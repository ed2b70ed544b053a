// The device's command bytes, as the device algorithm sends them.
#pragma once

#include <cstdint>

namespace nand_cmd {

inline constexpr std::uint8_t kCmdRead = 0x00;
inline constexpr std::uint8_t kCmdReadConfirm = 0x30;
inline constexpr std::uint8_t kCmdProgram = 0x80;
inline constexpr std::uint8_t kCmdProgramConfirm = 0x10;
inline constexpr std::uint8_t kCmdErase = 0x60;
inline constexpr std::uint8_t kCmdEraseConfirm = 0xD0;
inline constexpr std::uint8_t kCmdReadStatus = 0x70;
inline constexpr std::uint8_t kCmdReadId = 0x90;
inline constexpr std::uint8_t kCmdReset = 0xFF;
inline constexpr std::uint8_t kCmdSetFeatures = 0xEF;
inline constexpr std::uint8_t kCmdGetFeatures = 0xEE;

}  // namespace nand_cmd
