#pragma once

#include <BackgroundWork.h>
#include <Desktop.h>
#include <UserPrompts.h>

#include "ShopForm.h"

// Handler of "Webshop-Warenkorb löschen" (button 1016): after confirmation it
// logs in, deletes the customer's cart and on success opens the checkout page.
// Each request runs through work, off the GUI thread; a failure shows a box.
// Without an application key it asks nothing and shows "Kein Applikationskey".
void DeleteCart(const ShopForm& form, UserPrompts& prompts, Desktop& desktop, BackgroundWork& work);
