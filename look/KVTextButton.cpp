/*
 * Defines the out-of-line destructor of the text button that the palette draws in its own font.
 */
#include "KVTextButton.h"

KVTextButton::~KVTextButton() = default;
