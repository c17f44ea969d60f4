// The options' random table written out the textbook way: L'Ecuyer's combined generator with
// Bays-Durham shuffle, seeded with -38 (the first output of the run-time generator seeded with
// 0). The tests compare the table's entries with it.
#pragma once

struct ReferenceRandom {
  long idum = -38, idum2 = 123456789, iy = 0, iv[32] = {};
  double Next() {
    const long IM1 = 2147483563, IM2 = 2147483399, IMM1 = IM1 - 1, IA1 = 40014, IA2 = 40692, IQ1 = 53668, IQ2 = 52774, IR1 = 12211,
               IR2 = 3791, NTAB = 32;
    const double AM = 1.0 / IM1, NDIV = 1 + IMM1 / NTAB, RNMX = 0.99999988;
    long k;
    if (idum <= 0) {
      idum = (-idum < 1) ? 1 : -idum;
      idum2 = idum;
      for (long j = NTAB + 7; j >= 0; j--) {
        k = idum / IQ1;
        idum = IA1 * (idum - k * IQ1) - k * IR1;
        if (idum < 0) idum += IM1;
        if (j < NTAB) iv[j] = idum;
      }
      iy = iv[0];
    }
    k = idum / IQ1;
    idum = IA1 * (idum - k * IQ1) - k * IR1;
    if (idum < 0) idum += IM1;
    k = idum2 / IQ2;
    idum2 = IA2 * (idum2 - k * IQ2) - k * IR2;
    if (idum2 < 0) idum2 += IM2;
    long j = (long)(iy / NDIV);
    iy = iv[j] - idum2;
    iv[j] = idum;
    if (iy < 1) iy += IMM1;
    double t = AM * iy;
    return t > RNMX ? RNMX : t;
  }
};
