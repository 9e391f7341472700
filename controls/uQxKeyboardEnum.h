#pragma once
// The kinds of on-screen keyboard. On the touch keyboard, kt_Num is the numeric keypad (the alphabetic keyboard's
// symbols page) and kt_AlfaNum the letters; kt_Full and kt_AlfaNumSE have no touch keyboard of their own.

enum TKeyboardType { kt_Num = 0, kt_AlfaNum = 1, kt_Full = 2, kt_AlfaNumSE = 3 };
