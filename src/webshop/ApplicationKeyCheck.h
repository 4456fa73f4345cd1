#pragma once

#include <UserPrompts.h>

#include "ShopForm.h"

// The shop refuses every request without its access key, and the user would
// be told to check the wrong things. False, after the box "Kein
// Applikationskey", when the application key field is empty.
bool CheckApplicationKey(const ShopForm& form, UserPrompts& prompts);

Prompt MissingApplicationKeyNotice();
