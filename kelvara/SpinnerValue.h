// The value a panel spinner keeps after an edit.
#pragma once

// The edited value clamped to [low, high]. An edit that gives no number (NaN,
// as arithmetic typed into the field can) keeps the previous value.
float spinnerValue(float edited, float previous, float low, float high);
