// Characters that end a word (declared with the public face, which the hook
// and the utilities share).
#pragma once

#include "quilmar/separators.h"
