/*{ "IMPORTED": { "noise": { "PATH": "textures/noise.png" }, "grain": { "PATH": "grain.png" } } }*/
