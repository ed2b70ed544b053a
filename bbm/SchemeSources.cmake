# Scheme sources in registry order. They form one object library, so every
# registration is linked and link order is registry order.
#
# The base schemes None, Skip and Qualcomm are part of the core library (their
# classes sit directly in bbm/, which is globbed into nandalg, and derived
# schemes build on them); only their registration records are listed here, in
# bbm/records/, so that nothing is compiled twice and each record keeps its
# place in the order.
set(NANDALG_SCHEME_SOURCES
  ${CMAKE_SOURCE_DIR}/bbm/records/BBMgr_NoneRecord.cpp
  ${CMAKE_SOURCE_DIR}/bbm/records/BBMgr_SkipRecord.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_MODE4.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_MODE5.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgrFS.cpp
  ${CMAKE_SOURCE_DIR}/bbm/xsr/BBMgr_GBBM2.cpp
  ${CMAKE_SOURCE_DIR}/bbm/xsr/BBMgr_GBBM2_UPCB.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_PalmOne.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_Voicemate2.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_BBMark.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgr_SamMS.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_1000_Logical_Block_Skip.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_2_1000_LogBlock_Skip.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_Voicemate2_V41.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_SkipMPF.cpp
  ${CMAKE_SOURCE_DIR}/bbm/records/BBMgr_QualcommRecord.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_QualcommMPF.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_Qualcomm_EFS.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_Inventec.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_DPS.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_PalmMPF.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_RGB.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_GenericMPF.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_XLoader_Skip.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_QualcommMPF_V21.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_MLC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/xsr/BBMgr_GBBM22_SMDImageFormat.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_PRA.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgr_Monahans.cpp
  ${CMAKE_SOURCE_DIR}/bbm/xsr/BBMgr_GBBM22_AMAX.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_SkipMPF_OMAP.cpp
  ${CMAKE_SOURCE_DIR}/bbm/xsr/BBMgr_SAMSUNG_Pocketmory.cpp
  ${CMAKE_SOURCE_DIR}/bbm/flashfx/BBMgrDatalight_v3.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_Marvell.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mtk/BBMgr_MTK.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgrPAN_No_Map.cpp
  ${CMAKE_SOURCE_DIR}/bbm/imx/BBMgr_NFC_ECC_Multiple_Parition.cpp
  ${CMAKE_SOURCE_DIR}/bbm/imx/BBMgr_Skip_MX31.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Thales_Nav_Skip.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_Qualcomm_EFS_6280.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_MLC2.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_MLC4.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_MLC5.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_ReadBack.cpp
  ${CMAKE_SOURCE_DIR}/bbm/flashfx/BBMgr_TI_XL_FFX3.cpp
  ${CMAKE_SOURCE_DIR}/bbm/flashfx/BBMgrDatalight_v3MVECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_SkipMPF_No_OMAP.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Magellan_Nav_Skip.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_Qualcomm_EFS_Skip.cpp
  ${CMAKE_SOURCE_DIR}/bbm/xsr/BBMgr_ICERA.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_InfinionMPF.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_SkipMPF_MLC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_MLC3.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_MixedStyleMPF.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mtk/BBMgr_MTK_FDM45.cpp
  ${CMAKE_SOURCE_DIR}/bbm/imx/BBMgr_NFC_GMPF_LinBBT.cpp
  ${CMAKE_SOURCE_DIR}/bbm/xsr/BBMgr_GBBM2_PIA_RFS121.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_HCC_EFFS.cpp
  ${CMAKE_SOURCE_DIR}/bbm/imx/BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgr_Motorola_NAND.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_EMP_SDKR2A.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_Atmel_BBM_Largepage.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_BroadCom_XOR.cpp
  ${CMAKE_SOURCE_DIR}/bbm/imx/BBMgr_Skip_MX51.cpp
  ${CMAKE_SOURCE_DIR}/bbm/imx/BBMgr_Skip_iMX51_2Kpage.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_MPF_Uboot.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_Partition_Table.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_HarmanMPF.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_Monahans_ECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgr_Monahans_AtmelECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/flashfx/BBMgrDatalight_v33.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_MixedStyleMPF_V2.cpp
  ${CMAKE_SOURCE_DIR}/bbm/flashfx/BBMgrDatalight_v33_BCM5892.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Block0OnlyType.cpp
  ${CMAKE_SOURCE_DIR}/bbm/xsr/BBMgr_ADI_XSR.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mtk/BBMgr_MTK_WCT.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgr_MTK_WSP.cpp
  ${CMAKE_SOURCE_DIR}/bbm/flashfx/BBMgrDatalight_v41.cpp
  ${CMAKE_SOURCE_DIR}/bbm/flashfx/BBMgrDatalight_v41_OMAP.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_MTK_MTD_MP.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgr_TD_HIFFS.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_SkipMPF_V21.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_Skip_MPF_OMAP.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgrPAN_No_Map_Config.cpp
  ${CMAKE_SOURCE_DIR}/bbm/imx/BBMgr_GMPF_NFC_IMX35_BBT.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_QMP_Special_BBMark.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_NComputing_L300.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgrLexmarkRBA.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_HarmanMPF_V2.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgr_BootRom.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_SG_BBT.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgr_Monahans_InternalECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgr_Monahans_InternalECC_V2.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mtk/BBMgr_MTK_WCT_V306.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mtk/BBMgr_MTK_WCT_V310.cpp
  ${CMAKE_SOURCE_DIR}/bbm/flashfx/BBMgr_Monahans_FX41_MIX.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_SkipMPF_BTSS.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_QMP_BRCM_ECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mtk/BBMgr_MTK6516.cpp
  ${CMAKE_SOURCE_DIR}/bbm/xsr/BBMgr_ICERA_4bitECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_ReedSolomonECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_MultiBBM_MPF.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Pantech.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_SG_BBT_MPF.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgrHYUNDAI.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_BBT.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgr_Monahans_with_BCH_ECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_BCH24EC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_MultiBBM_MPF_V2.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_MPF_MECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_with_Check_image_ECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_MPF_IECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/imx/BBMgr_GMPF_NFC_IMX25_BBT.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_HUMAX_UBI.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_Skip_MixedECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_Skip_ECC_BL.cpp
  ${CMAKE_SOURCE_DIR}/bbm/xsr/BBMgr_Samsung_GBBM2_XSR.cpp
  ${CMAKE_SOURCE_DIR}/bbm/flashfx/BBMgr_Datalight_FlashFX_Tera.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_QMP_V21_Enhance.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_Avaya.cpp
  ${CMAKE_SOURCE_DIR}/bbm/imx/BBMgr_GMPF_NFC_IMX27_BBT.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgrRBALGE25.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgr_ADI_HiFFS.cpp
  ${CMAKE_SOURCE_DIR}/bbm/skip/BBMgr_Skip_3ByteECC.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgrRBALGE14.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_QMP_V21_FFX4.cpp
  ${CMAKE_SOURCE_DIR}/bbm/rba/BBMgrRBALGE22.cpp
  ${CMAKE_SOURCE_DIR}/bbm/imx/BBMgr_GMPF_NFC_IMX28_BBT.cpp
  ${CMAKE_SOURCE_DIR}/bbm/mpf/BBMgr_MPF_Davinci.cpp
)

# The pieces schemes are built from: bbm/common/ and every source of a family
# folder that is not a scheme file above (a family's core, its formats).
# They hold no registry records, so their order does not matter.
file(GLOB _scheme_pieces CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/bbm/common/*.cpp ${CMAKE_SOURCE_DIR}/bbm/*/*.cpp)
list(REMOVE_DUPLICATES _scheme_pieces)
list(FILTER _scheme_pieces EXCLUDE REGEX "/bbm/records/")
list(REMOVE_ITEM _scheme_pieces ${NANDALG_SCHEME_SOURCES})
list(APPEND NANDALG_SCHEME_SOURCES ${_scheme_pieces})
