// What the two partition layouts (BBMgr_QmpLayout, BBMgr_SmpLayout) share,
// on the scheme each is built on (Base): a block map per socket, filled by
// the layout's MapBlocks once the default bad-block check passes, the
// translation through it, and the sockets a block has data on.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/SocketFailReport.h"

namespace bbm::mpf {

template <class Base>
class PartitionMaps : public Base {
 public:
  using Base::Base;

  using Base::BlockNumTranslate;
  // Each socket's map entry; 0xFFFFFFFF outside every partition.
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override {
    TranslateByMaps(m_maps, this->m_dev_blocks, logical, out);
  }
  // The image is addressed by device block.
  std::uint32_t NumBlocksProgGet() override { return this->m_dev_blocks; }
  // The default check, then the maps when it passes; true also when the
  // host answered stop to a socket failed while mapping.
  bool BadBlocksReadNotify() override {
    m_fail.Clear();
    const bool stop = Base::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    return stop || m_fail.StopAnswered();
  }
  // Each socket's map from its bad-block list, failing the sockets whose
  // partitions run short into m_fail.
  virtual void MapBlocks() = 0;

 protected:
  // Bit d set: socket d gets data for the logical block.
  unsigned SocketsWithData(std::uint32_t block) const {
    return SocketsInside(m_maps, this->m_dev_blocks, m_order, block);
  }

  std::uint32_t* m_maps[BadBlockMgr::kSockets] = {};
  SocketFailReport m_fail;
  PartitionOrder m_order;  // the partitions the layout maps, in order
};

}  // namespace bbm::mpf
