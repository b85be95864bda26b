// Window classes and child-control ids of the real program. The test bench's
// inspector reads the same ids, so they are a stable interface.
#pragma once

#define VELMORA_MAIN_CLASS L"VelmoraMain"
#define VELMORA_OVERLAY_CLASS L"VelmoraOverlay"

// Main panel (Picture2) and its children.
#define IDC_PICTURE2 1001
#define IDC_LABEL1 1002      // status line
#define IDC_LABEL2 1003      // minimise hotspot
#define IDC_LABEL3 1004      // exit hotspot
#define IDC_LABELSETTINGS 1005
#define IDC_NOTICE 1006      // below the status line: what the system refused us

// Settings panel (Frame1) and its children.
#define IDC_FRAME1 1100
#define IDC_FRAME2 1101
#define IDC_OPTION1_0 1102
#define IDC_OPTION1_1 1103
#define IDC_OPTION1_2 1104
#define IDC_FRAME3 1105
#define IDC_CHECK2 1106
#define IDC_CHECK3 1107
#define IDC_LABEL8 1108
#define IDC_OPTION2_0 1109
#define IDC_OPTION2_1 1110
#define IDC_LABEL4 1111
#define IDC_COMMAND1 1112
#define IDC_COMMAND2 1113
#define IDC_COMBO1 1114
#define IDC_LABEL6 1115
#define IDC_LEARNSTATUS 1116    // the picture of the empty table in use
#define IDC_FORGETLEARNED 1117  // "忘记学习"
// The whole-table check boxes, in the order of TableOption.
#define IDC_TABLE_CUELINE 1118
#define IDC_TABLE_CUEAFTER 1119
#define IDC_TABLE_POTMARKS 1120
#define IDC_TABLE_TWOCUSHION 1121
#define IDC_TABLE_SMARTPOCKET 1122
#define IDC_SAVEREPORT 1123  // "诊断报告": saves the diagnostics report
// The shots found on the whole table, the second page of the same column.
#define IDC_TABLE_KICKS 1124
#define IDC_TABLE_COMBOS 1125
#define IDC_TABLE_BESTSHOTS 1126
#define IDC_TABLE_SCRATCHWARN 1127
#define IDC_TABLE_MORE 1128  // "更多…" / "返回": swaps the column's two pages
#define IDC_TABLE_KICKSALWAYS 1129

// Resources.
#define IDI_VELMORA 1
#define IDC_HAND_CURSOR 101
