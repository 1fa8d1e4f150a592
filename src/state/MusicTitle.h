#pragma once

// The music title is drawn by screens and dialogs alike; its rule lives with the dialogs.

#include "dialog/MusicTitle.h"
