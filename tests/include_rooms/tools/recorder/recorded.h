// A header of the recorder.
#pragma once
