// SPDX-License-Identifier: MIT
#include "platforms/msx_subrom_names.h"

namespace dir80_host {

const std::vector<platform_name>& msx_subrom_names() {
    static const std::vector<platform_name> names = {
        {0x0089, "GRPRT"},
        {0x00c9, "NVBXLN"},
        {0x00cd, "NVBXFL"},
        {0x00d1, "CHGMOD"},
        {0x00d5, "INITXT"},
        {0x00d9, "INIT32"},
        {0x00dd, "INIGRP"},
        {0x00e1, "INIMLT"},
        {0x00e5, "SETTXT"},
        {0x00e9, "SETT32"},
        {0x00ed, "SETGRP"},
        {0x00f1, "SETMLT"},
        {0x00f5, "CLRSPR"},
        {0x00f9, "CALPAT"},
        {0x00fd, "CALATR"},
        {0x0101, "GSPSIZ"},
        {0x0105, "GETPAT"},
        {0x0109, "WRTVRM"},
        {0x010d, "RDVRM"},
        {0x0111, "CHGCLR"},
        {0x0115, "CLSSUB"},
        {0x011d, "DSPFNK"},
        {0x012d, "WRTVDP"},
        {0x0131, "VDPSTA"},
        {0x013d, "SETPAG"},
        {0x0141, "INIPLT"},
        {0x0145, "RSTPLT"},
        {0x0149, "GETPLT"},
        {0x014d, "SETPLT"},
        {0x017d, "BEEP"},
        {0x0181, "PROMPT"},
        // The bit block transfers (BASIC's COPY).
        {0x0191, "BLTVV"},
        {0x0195, "BLTVM"},
        {0x0199, "BLTMV"},
        {0x019d, "BLTVD"},
        {0x01a1, "BLTDV"},
        {0x01a5, "BLTMD"},
        {0x01a9, "BLTDM"},
        {0x01ad, "NEWPAD"},
        {0x01b5, "CHGMDP"},
        {0x01bd, "KNJPRT"},
        {0x01f5, "REDCLK"},
        {0x01f9, "WRTCLK"},
    };
    return names;
}

}  // namespace dir80_host
