// UTF-8 <-> UTF-16 (declared with the public face, which the utilities share).
#pragma once

#include "quilmar/utf8.h"
