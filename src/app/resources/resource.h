// Resource numbers of the executable.
#pragma once

#define IDS_APP_TITLE 103
#define IDD_ABOUTBOX 103
#define IDI_TALVEX 107
#define IDI_SMALL 108
#define IDC_TALVEX 109
#define IDM_ABOUT 104
#define IDM_EXIT 105
#define IDI_ABOUT_MISSING 128
