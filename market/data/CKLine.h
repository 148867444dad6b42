// CKLine: one K-line bar on the indicator side (and for the analyst-drawn lines). Filled
// from the K-line model's bar dictionaries. Plain value.
#pragma once

#include <cstdint>

struct CKLine {
    int64_t m_nTime = 0;  // YYYYMMDDHHMM
    float m_nClosePrice = 0;
    float m_nOpenPrice = 0;
    float m_nMaxPrice = 0;
    float m_nMinPrice = 0;
    // Carried but never filled.
    int64_t m_nVolum = 0;
    int64_t m_nAmount = 0;
    int32_t m_nInfoFlag = 0;
    float m_nMA5 = 0, m_nMA10 = 0, m_nMA20 = 0;
    float m_nVMA5 = 0, m_nVMA10 = 0, m_nVMA20 = 0;
};
