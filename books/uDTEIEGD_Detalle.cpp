#include "books/uDTEIEGD_Detalle.h"
