#include "tools/drive/DatasheetDriver.h"

namespace drive {

DatasheetDriver::DatasheetDriver(NANDHardwareAPI& bus, FlashProgAPI& host,
                                 std::uint32_t poll_budget)
    : bus_(bus), host_(host), budget_(poll_budget) {}

void DatasheetDriver::Command(std::uint8_t command) {
  bus_.SetCLE(true);
  bus_.DataWriteBuff8(&command, 1);
  bus_.SetCLE(false);
}

void DatasheetDriver::Address(std::uint8_t address) {
  bus_.SetALE(true);
  bus_.DataWriteBuff8(&address, 1);
  bus_.SetALE(false);
}

void DatasheetDriver::RowAddress(const Rows& blocks, std::uint32_t page) {
  for (int cycle = 0; cycle < 3; ++cycle) {
    std::uint16_t v[4];
    for (int d = 0; d < 4; ++d) {
      const std::uint32_t row = blocks[static_cast<std::size_t>(d)] * 64 + page;
      v[d] = static_cast<std::uint16_t>((row >> (8 * cycle)) & (cycle == 2 ? 0x03 : 0xFF));
    }
    bus_.AddrWriteSet(v);
  }
}

DatasheetDriver::Result DatasheetDriver::PollStatus() {
  // The status compare masks the bits it does not look at; data compares
  // after it see the mask as it was.
  hw::Reg16 mask(host_.CompareMaskRegGet());
  const std::uint16_t saved_mask = mask.Read();
  mask.Write(kStatusMask);
  bus_.m_GangCompare_p.Write(kStatusExpected);
  Command(0x70);
  std::uint16_t flags = 0;
  std::uint8_t busy = 0;
  last_polls_ = 0;
  for (std::uint32_t i = 0; i < budget_; ++i) {
    ++last_polls_;
    flags = bus_.m_GangData_p.Read();
    busy = 0;
    for (int d = 0; d < 4; ++d) {
      if ((flags & (1u << d)) && (bus_.m_DutReadReg_p[d].Read() & 0x40) == 0) {
        busy = static_cast<std::uint8_t>(busy | (1u << d));
      }
    }
    if (busy == 0) break;
  }
  mask.Write(saved_mask);
  Result r;
  r.timed_out = busy;
  r.failed = static_cast<std::uint8_t>(flags & 0x0F & ~busy);
  return r;
}

DatasheetDriver::Result DatasheetDriver::Reset() {
  Command(0xFF);
  return PollStatus();
}

std::array<std::array<std::uint8_t, 5>, 4> DatasheetDriver::ReadId() {
  Command(0x90);
  Address(0x00);
  std::array<std::array<std::uint8_t, 5>, 4> id{};
  for (std::size_t i = 0; i < 5; ++i) {
    (void)bus_.m_GangData_p.Read();
    for (int d = 0; d < 4; ++d) {
      id[static_cast<std::size_t>(d)][i] = static_cast<std::uint8_t>(bus_.m_DutReadReg_p[d].Read());
    }
  }
  return id;
}

DatasheetDriver::Result DatasheetDriver::Erase(const Rows& blocks) {
  Command(0x60);
  RowAddress(blocks, 0);
  Command(0xD0);
  return PollStatus();
}

DatasheetDriver::Result DatasheetDriver::Program(const Rows& blocks, std::uint32_t page,
                                                 const std::uint8_t* data, std::uint32_t length,
                                                 std::uint32_t column) {
  Command(0x80);
  Address(static_cast<std::uint8_t>(column));
  Address(static_cast<std::uint8_t>((column >> 8) & 0x0F));
  RowAddress(blocks, page);
  bus_.DataWriteBuff8(data, length);
  Command(0x10);
  return PollStatus();
}

DatasheetDriver::Result DatasheetDriver::OpenPage(const Rows& blocks, std::uint32_t page,
                                                  std::uint32_t column) {
  Command(0x00);
  Address(static_cast<std::uint8_t>(column));
  Address(static_cast<std::uint8_t>((column >> 8) & 0x0F));
  RowAddress(blocks, page);
  Command(0x30);
  Result r = PollStatus();
  Command(0x00);
  return r;
}

std::array<std::vector<std::uint8_t>, 4> DatasheetDriver::ReadBytes(std::uint32_t length) {
  std::array<std::vector<std::uint8_t>, 4> out;
  for (auto& v : out) v.reserve(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    (void)bus_.m_GangData_p.Read();
    for (int d = 0; d < 4; ++d) {
      out[static_cast<std::size_t>(d)].push_back(static_cast<std::uint8_t>(bus_.m_DutReadReg_p[d].Read()));
    }
  }
  return out;
}

}  // namespace drive
