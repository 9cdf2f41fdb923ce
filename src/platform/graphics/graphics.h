#pragma once

// What the desktop draws, as engine state: meshes and their renderers, cameras, lights, the environment and the
// minimap layer.
#include "platform/graphics/bounds.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/color_gradient.h"
#include "platform/graphics/directional_light.h"
#include "platform/graphics/environment.h"
#include "platform/graphics/frustum.h"
#include "platform/graphics/graphics_registry.h"
#include "platform/graphics/material.h"
#include "platform/graphics/matrix4.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/mesh_library.h"
#include "platform/graphics/mesh_loader.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/graphics/mini_map.h"
#include "platform/graphics/mini_map_item.h"
