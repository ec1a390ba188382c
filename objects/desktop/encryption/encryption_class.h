// The Encryption script class: text encryption with a password, MD5
// digests and whole-file encryption, all as static members.
#pragma once

#include "engine/vm/vm.h"

void Encryption_Register(ScriptVM* vm);
