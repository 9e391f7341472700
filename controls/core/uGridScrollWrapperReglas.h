#pragma once
// The touch scrolling's repeat, free of widgets.

// The repeat interval after one tick: 60 ms shorter while above 80 ms (150, 90, 30, 30 ...).
int SiguienteIntervaloRepeticion(int aIntervalo);
