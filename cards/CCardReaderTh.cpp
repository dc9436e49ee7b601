#include "cards/CCardReaderTh.h"
