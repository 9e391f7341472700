#include "dte/uDTEMensajeRespuesta.h"
