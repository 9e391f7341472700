#pragma once
// The touch login installed in the environment object: the presenter over the machine's logon object and the
// full-screen view. The program's start-up calls InstalarLogueoDulan once.

// The presenter factory of the touch login (SetFabricaLogueoDulan).
void InstalarLogueoDulan();
