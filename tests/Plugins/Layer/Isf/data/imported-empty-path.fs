/*{ "IMPORTED": [ { "NAME": "noise", "PATH": "a.png" }, { "NAME": "grain", "PATH": "" } ] }*/
