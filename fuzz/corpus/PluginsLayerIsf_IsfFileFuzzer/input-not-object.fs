/*{ "INPUTS": [ 1 ] }*/
