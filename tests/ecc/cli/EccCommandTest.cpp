// simprog ecc through its entry function: codes on stdout, log lines and
// errors on stderr, and the exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/simprog/Command.h"
#include "tools/simprog/EccCommand.h"

// The dispatcher is not linked here; the command's registration lands in this
// stand-in.
bool simprog::RegisterCommand(const Command&) { return true; }

namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

Result Ecc(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = simprog::RunEcc(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(EccCommand, PrintsTheCodes) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"calc_ecc", "--fill", "FF:512", "--hex", "4262743001FFFF"}, "C8 7C A1 AC F5 D9 62 B7 EB\n", ""},
      {{"calc_ecc", "--fill", "FF:512", "--hex", "3174624201FFFF"}, "C8 2B 8B C6 30 9A EB 9B 35\n", ""},
      {{"CalBootRomEcc", "--ramp", "7:3:2080"},
       "26 0A 69 F8 F5 08 E3 1C 1F A0 F1 D6 34 B3 E9 A3 0E 20 59 B7 45 CA 44 F6 38 CB 2C D7 1A 1A\n", ""},
      {{"BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28", "--offset", "16", "--count", "508", "--debug", "2", "--fill",
        "FF:2048"},
       "FB 05 FE FF\n", "CheckSum32 : fffe05fb fb  5 fe ff \n"},
      {{"BBMgr_Skip_PalmOne::calc_crc", "--ascii", "12345678"}, "0x6C5C0C6D\n", ""},
      {{"BBMgr_GBBM2_PIA_RFS121::GetECC", "--ascii", "abc", "--fill", "00:509"}, "FC FF C3 F0\n", ""},
      // Output forms.
      {{"BBMgr_PantechH9_Skip::shm_gen_ecc520", "--fill", "FF:520"}, "0A DD C5 F4 61 41 F2 CB\n", ""},
      {{"BBMgr_ICERA_4bitECC::CalculateParity", "--hex", "00 00 00 00 00 00 00 80"}, "0x8D860000 0x00097479\n", ""},
      {{"BBMgr_ICERA_4bitECC::CalculateChecksumI4", "--hex", "11000000"}, "0xFFFFEEFF\n", ""},
      {{"BBMgr_ICERA::CalculateChecksumI4", "--hex", "00010100"}, "0xFFFFFFFE\n", ""},
      {{"Imx28Parity", "--hex", "00 FF 01"}, "0x00 0x06 0x1C\n", ""},
      {{"BBMgr_MPF_BTTS::CalcECC", "--fill", "FF:2048"},
       "@0 10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A\n@14 10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A\n"
       "@28 10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A\n@42 10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A\n",
       ""},
      {{"BBMgr_ICERA_4bitECC::Calculate4bitECC", "--fill", "00:519", "--hex", "80", "--fill", "00:8"},
       "@520 00 00 86 8D 79 74 09 00\n", ""},
      {{"BBMgr_ICERA_4bitECC::Calculate4bitECC", "--mode", "2", "--main", "0x200", "--fill", "00:518", "--hex",
        "80", "--fill", "00:9"},
       "@520 00 00 8D 86 74 79 00 09\n", ""},
      {{"BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE", "--fill", "00:524"},
       "34 C6 10 DA 92 29 EC 4C 8F FE A0 EC FF 1D 00 00\n", ""},
      {{"BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25", "--fill", "00:519"}, "0F BD B0 78 C0 40 41 B5 28\n",
       "ECC :  F BD B0 78 C0 40 41 B5 28 \n"},
      {{"BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35", "--offset", "528", "--fill", "00:528", "--fill", "FF:512",
        "--hex", "4262743001FFFF00", "--fill", "00:8"},
       "C8 7C A1 AC F5 D9 62 B7 EB\n", ""},
      {{"CalculateECC", "--fill", "FF:521"}, "5A 5C A9 0D 3F 49 C0\n", ""},  // the one member of that name
      {{"BBMgr_HUMAXUBI::CalculateSpareData", "--fill", "FF:1024"},
       "@9 5A 5C A9 0D 3F 49 C0\n@25 5A 5C A9 0D 3F 49 C0\n", ""},
      {{"BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31", "--fill", "00:526", "--hex", "F0AA"},
       "@520 00 00 00 00 00 00 F0\n", ""},
      {{"BCH_4bits_m13", "--fill", "FF:512"}, "E6 AB A8 AE 6F 98 90 00\n", ""},
      {{"BBMgr_HUMAXUBI::crc32", "--ascii", "123456789"}, "0x340BC6D9\n", ""},
      {{"BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28", "--fill", "FF:508", "--count", "0"}, "FF FF FF FF\n", ""},
      // --slice keeps a window of what came before.
      {{"calc_ecc", "--fill", "00:10", "--fill", "FF:512", "--hex", "4262743001FFFF", "--fill", "00:3", "--slice",
        "10:519"},
       "C8 7C A1 AC F5 D9 62 B7 EB\n", ""},
  };
  for (const Case& c : cases) {
    const Result r = Ecc(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

TEST(EccCommand, ParityLinesOfTheChecksum) {
  const Result r = Ecc({"ComputeCheckSum_IMX28", "--offset", "16", "--count", "20", "--debug", "3", "--fill", "FF:36"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "13 EC FF FF\n");  // 20 x 0xFF = 0x13EC
  EXPECT_EQ(r.err,
            "CheckSum32 : ffffec13 13 ec ff ff \n"
            "Partity :    0  6  6  6  6   6  6  6  6   6  6  6  6   6  6  6  6\n"
            "Partity :    0  6  6  6  6   6  6  6  6   6  6  0  0   0  0  0  0\n");
}

TEST(EccCommand, ReadsAFile) {
  const std::string path = ::testing::TempDir() + "ecc_command_page.bin";
  {
    std::ofstream f(path, std::ios::binary);
    std::string bytes(512, '\xFF');
    bytes += std::string("\x42\x62\x74\x30\x01\xFF\xFF", 7);
    f << bytes;
  }
  const Result r = Ecc({"calc_ecc", "--file", path});
  std::remove(path.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "C8 7C A1 AC F5 D9 62 B7 EB\n");
}

TEST(EccCommand, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // part of stderr
  };
  const Case cases[] = {
      {{"EccGen3", "--ascii", "abc"}, "EccGen3 needs 512 bytes, got 3"},
      {{"BBMgr_Skip_Partition_Table::Ecc_13B_BCH", "--fill", "FF:515"}, "got 515"},
      {{"NoSuchCodec", "--hex", "00"}, "simprog ecc list"},
      {{"BBMgr_Nope::calc_ecc", "--hex", "00"}, "simprog ecc list"},
      {{"GetECC", "--fill", "00:512"}, "several codecs"},
      {{}, "simprog ecc list"},
      {{"--hex", "00"}, "codec name"},
      {{"calc_ecc", "--hex", "0G"}, "--hex"},
      {{"calc_ecc", "--hex", "123"}, "odd number"},
      {{"calc_ecc", "--hex"}, "needs a value"},
      {{"calc_ecc", "--fill", "FF"}, "BYTE:COUNT"},
      {{"calc_ecc", "--fill", "FFF:2"}, "BYTE:COUNT"},
      {{"calc_ecc", "--fill", "FF:x"}, "not a number"},
      {{"calc_ecc", "--fill", "FF:99999999999"}, "exceed"},
      {{"calc_ecc", "--ramp", "1:2"}, "MUL:ADD:COUNT"},
      {{"calc_ecc", "--fill", "00:10", "--slice", "5:6"}, "outside"},
      {{"calc_ecc", "--fill", "00:10", "--slice", "0:5", "--fill", "00:514"}, "--slice comes after the data"},
      {{"calc_ecc", "--file", "/nonexistent/ecc_page.bin"}, "cannot read"},
      {{"calc_ecc", "--file", ::testing::TempDir()}, "cannot read"},
      {{"calc_ecc", "--frobnicate"}, "unknown argument"},
      {{"EccGen3", "--mode", "1", "--fill", "00:512"}, "does not read --mode"},
      {{"ECC_Monahans_6BYTE", "--mode", "x1", "--fill", "00:512"}, "not a number"},
      {{"ECC_Monahans_6BYTE", "--mode", "3", "--fill", "00:512"}, "refused the input: --mode must be 1 or 2"},
      {{"ECC_Monahans_6BYTE", "--mode", "1", "--mode", "2", "--fill", "00:512"}, "given twice"},
      {{"ComputeNFC_ECC_IMX35", "--offset", "2000", "--fill", "FF:2112"}, "does not lie inside the 2112-byte page"},
      {{"ComputeCheckSum_IMX28", "--offset", "16", "--count", "509", "--fill", "FF:524"}, "do not lie inside"},
      {{"Calculate4bitECC", "--main", "2100", "--fill", "00:2112"}, "does not lie inside"},
      {{"Calculate4bitECC", "--fill", "00:527"}, "at least 528 bytes, got 527"},
      {{"BBMgr_HUMAXUBI::crc32", "--seed", "0x100000000"}, "out of range"},
      {{"list", "extra"}, "no arguments"},
  };
  for (const Case& c : cases) {
    const Result r = Ecc(c.args);
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, 64) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << name << ": " << r.err;
  }
}

TEST(EccCommand, ListsEveryCodec) {
  const Result r = Ecc({"list"});
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> names;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) names.push_back(line.substr(0, line.find(' ')));
  const char* expected[] = {
      "EccGen3", "EccGen_S", "make_ecc_512", "BBMgr_Skip_DPS::make_ecc_256word", "EccGen_IMI6B", "SmartMediaEcc21",
      "Compute256", "ECC_Monahans_2_3BByte", "BBMgr_MTK_FDM45::make_ecc_256_ECC2", "BBMgr_MTK_FDM45::make_ecc_8_ECC2",
      "BBMgrDatalight_v3::DclEccGenerate", "BBMgr_Voicemate2::tools_calculate_ecc", "make_ecc_512byte",
      "make_ecc_3byte", "BBMgr_MTK::GetECCVal", "BBMgr_GBBM2_PIA_RFS121::GetECC", "ECC_Monahans_6BYTE",
      "BBMgr_Motorola_NAND::ECC_Hamming_3BYTE", "BBMgr_EMP_SDKR2A::LLCalculateECC512", "NANDCalcSwEcc",
      "BBMgr_SG_BBT::NAND_m_Ecc1Calculate", "BBMgr_MTK_WSP::UpdateECCLargeBlk", "GenerateECCandCRC_512",
      "BBMgr_MPF_MECC::ComputeECC_V1", "BBMgr_ADI_XSR::GetECC", "ECC_GenM", "BBMgrHYUNDAI::Calculate_ECC", "ECC_GenS",
      "BBMgr_ADI_HiFFS::ECC_SpareGen", "BBMgr_Skip_PalmOne::calc_crc", "BBMgr_HUMAXUBI::crc32",
      "BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32", "BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea",
      "BBMgr_ADI_HiFFS::calc_checksum", "calc_ecc", "BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35",
      "BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25", "BBMgrRBALGE14::Calculate_ECC",
      "BBMgr_MixedStyleMPF::MixedStyleTablePageEcc", "BBMgr_PantechH9_Skip::shm_gen_ecc520", "CalBootRomEcc",
      "BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch", "BBMgrRBALGE25::nand_calculate_ecc_BRCM",
      "BBMgr_HUMAXUBI::CalculateSpareData", "BBMgr_SAMSUNG_Pocketmory::enc_reg", "BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE",
      "BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE", "BBMgr_Skip_Partition_Table::Ecc_13B_BCH",
      "BBMgr_MPF_BTTS::Compute512_ECC_TYPE_18", "BBMgr_MPF_BTTS::CalcECC", "BBMgr_MPF_BTTS::CalcCRC", "BCH_4bits_m13",
      "BBMgr_Skip_Avaya::bch_ecc", "BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31", "BBMgr_ICERA::CalculateChecksumI4",
      "BBMgr_ICERA::mphalnand_ECCCalculate", "BBMgr_ICERA_4bitECC::CalculateParity",
      "BBMgr_ICERA_4bitECC::Calculate4bitECC", "BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28", "Imx28Parity",
  };
  EXPECT_EQ(names.size(), std::size(expected));
  for (const char* n : expected) EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  // Every listed name runs or reports its own input rule, never "unknown".
  for (const std::string& n : names) {
    const Result e = Ecc({n});
    EXPECT_EQ(e.err.find("unknown codec"), std::string::npos) << n;
  }
  // Subroutines and swap helpers are not codecs here.
  for (const char* n : {"trans_result", "stream_split", "yaffs_ECCCalculate", "CRC32Helper", "parity_code",
                        "calc_spare", "SwapEndianBuff"})
    EXPECT_EQ(Ecc({n, "--hex", "00"}).status, 64) << n;
}

TEST(EccCommand, AliasesRunTheSameCodec) {
  const std::vector<std::vector<std::string>> groups = {
      {"BBMgr_MTK::GetECCVal", "BBMgr_MTK_WCT_V306::GetECCVal", "GetECCVal"},
      {"BBMgr_ADI_XSR::GetECC", "BBMgr_ADI_HiFFS::MakeECC", "MakeECC"},
      {"BBMgr_MTK_FDM45::make_ecc_256_ECC2", "BBMgr_MTK_WCT::make_ecc_256_ECC2", "make_ecc_256_ECC2"},
      {"BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch", "BBMgr_HUMAXUBI::CalculateECC"},
  };
  for (const auto& g : groups) {
    const std::string len = g[0].find("BRCM") != std::string::npos  ? "521"
                            : g[0].find("ECC2") != std::string::npos ? "256"
                                                                     : "512";
    const Result first = Ecc({g[0], "--ramp", "3:1:" + len});
    ASSERT_EQ(first.status, 0) << g[0] << ": " << first.err;
    for (const std::string& n : g) EXPECT_EQ(Ecc({n, "--ramp", "3:1:" + len}).out, first.out) << n;
  }
}

}  // namespace
