// The i.MX NAND flash controller's multi-partition scheme with a
// Hamming-protected table (the i.MX27 among its targets): the image carries
// a table page in page 0 of the device's top logical block, and the scheme
// rebuilds it for every socket, a linear table of the first W blocks (W the
// main-area bus words of a page) with "Bbt0" and its two Hamming codes
// after it. The partition count, the verbosity level ("Debug Messages in
// Eventlog", kept from the job before when a job has none) and the line
// buffer live at file level, shared by every object of the class. Built
// under two registry records.
#pragma once

#include <cstdint>

#include "bbm/imx/BBMgr_ImxLayout.h"

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public BBMgr_ImxLayout {
 public:
  BBMgr_GMPF_NFC_IMX_ECC_BBT(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_GMPF_NFC_IMX_ECC_BBT() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  // Page 0 of the top logical block: the socket's table page, built from
  // the image's page, for every socket.
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  int GetNumBlocksPreProg() override { return 1; }
  int GetPreProgBlock(int index, std::uint32_t* block) override;

 protected:
  void TraceSearch(int i) override;
  void TraceRead(int d, int i) override;
  void TraceFound(int d, int i) override;
  void TraceOwnBlock(int d, std::uint32_t block, int i, std::uint32_t t) override;
  void BeforeMaps() override;
  void AfterMaps() override;
};
