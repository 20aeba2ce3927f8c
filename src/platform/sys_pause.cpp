#include "platform/sys_pause.h"
