/*
 * Defines the out-of-line destructor of the on/off switch button.
 */
#include "KVToggleButton.h"

KVToggleButton::~KVToggleButton() = default;
