// Drawing the projected cube: one triangle per row of FACE_TRIANGLES.
#pragma once

void draw_cube();
