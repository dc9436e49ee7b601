#include "print/CPrintTh.h"
