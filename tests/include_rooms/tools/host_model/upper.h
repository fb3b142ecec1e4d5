// A header of the host model; the platform must not include it.
#pragma once
