/*{ "IMPORTED": [ { "NAME": "noise", "PATH": "textures/noise.png" } ] }*/
