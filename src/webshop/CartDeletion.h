#pragma once

#include <Desktop.h>
#include <UserPrompts.h>

#include "ShopForm.h"

// Handler of "Webshop-Warenkorb löschen" (button 1016): after confirmation it
// logs in, deletes the customer's cart and on success opens the checkout page.
void DeleteCart(const ShopForm& form, UserPrompts& prompts, Desktop& desktop);
